// Sends `count` messages from `sender` to two users through the client's own
// store on a connection of its own, starting at the given moment (ms since
// the epoch), as another workstation would. Exits 1 at the first failure.
#include "DbError.h"
#include "MessageStore.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    TestDb::Init();
    MessageDraft d;
    d.senderId = args[1];
    d.recipients = {QStringLiteral("dr2"), QStringLiteral("dr3")};
    d.subject = QStringLiteral("同時送信");
    d.body = QStringLiteral("本文");
    const int count = args[2].toInt();
    const qint64 startAt = args[3].toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    try {
        for (int i = 0; i < count; ++i)
            MessageStore::Send(d);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
        return 1;
    }
    return 0;
}
