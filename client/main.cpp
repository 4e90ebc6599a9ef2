#include "AccessLog.h"
#include "CommonU.h"
#include "EditorLinksU.h"
#include "FrmDBSettingU.h"
#include "FrmMainU.h"
#include "FrmOBaseU.h"
#include "HelpU.h"
#include "KoruApplication.h"
#include "Session.h"
#include "SingleInstance.h"
#include "UntDM.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimeZone>

#include <ctime>

namespace {
// Without TZ the C library checks the zone file again at every local-time
// conversion, and a list converts a time for every row. Naming the zone the
// workstation runs in keeps the same zone and reads the file once.
void PinTimeZone()
{
#ifdef Q_OS_UNIX
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(zone))
        return;
    // A name Qt could only guess is not taken: it must give the offset the
    // C library gives now.
    if (QTimeZone(zone).offsetFromUtc(QDateTime::currentDateTimeUtc()) != QDateTime::currentDateTime().offsetFromUtc())
        return;
    qputenv("TZ", zone);
    tzset();
#endif
}
}

int main(int argc, char* argv[])
{
    PinTimeZone();
    KoruApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KoruClient"));
    app.setApplicationVersion(QStringLiteral(KORU_VERSION));
    InstallKeyRouting();
    InstallAccessLogNotice();
    Help::InstallF1();
    RegisterEditorLinks();

    // 1-2: per-user folder, stored password and data source.
    AppDataFolder();
    ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), G().dbPass);
    ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), G().dbSource);
    G().dbUser = ReadDbUser();

    // The data module comes first: the first start connects from the
    // data-source dialog.
    TdmMAIN dm;
    dmMAIN = &dm;
    const auto noModule = qScopeGuard([] { dmMAIN = nullptr; });

    // 3: ask for them when none is stored.
    if (G().dbSource.isEmpty() && !ShowDBSettings())
        return 0;

    // 4: one client per user session.
    SingleInstance instance(QStringLiteral("KoruClient"));
    if (!instance.acquire())
        return 0;

    // 5-6: main window, message loop. The main window carries the task-bar
    // button under its own caption. The application title is not set as
    // Qt's display name: Qt appends that name to every window caption and
    // message-box title, which must read "退院サマリー作成支援".
    TFrmMain main;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &main, [&main] {
        main.showNormal();
        main.showMaximized();
        main.raise();
        main.activateWindow();
    });
    main.showMaximized();
    const int status = app.exec();
    // The main window is closed: the user has left the system. Rows still
    // kept (the server was away to the end) go with the process.
    if (!G().login.userId.isEmpty())
        AccessLog::Record(AccessLog::Kind::Logout);
    return status;
}
