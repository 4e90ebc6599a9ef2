// Fills a throwaway database, prepared by KoruSetupCli, with demo rows.
// Usage: KoruDemoSeed DSN   (database password in KORU_DB_PASSWORD, the
// password of every demo user in KORU_DEMO_PASSWORD)
#include "DbError.h"
#include "PasswordHash.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

// Exit codes: 2 when the DSN or demo password is missing, before any connection is made; 1 on a
// DbError; 0 once every statement has run. The first failing statement ends the run.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: KoruDemoSeed DSN\n");
        return 2;
    }
    const QString demoPassword = qEnvironmentVariable("KORU_DEMO_PASSWORD");
    if (demoPassword.isEmpty()) {
        std::fprintf(stderr, "KORU_DEMO_PASSWORD is not set\n");
        return 2;
    }
    try {
        TdmMAIN dm;
        dm.Connect(QString::fromLocal8Bit(argv[1]), QStringLiteral("postgres"), qEnvironmentVariable("KORU_DB_PASSWORD"));
        // Resources in a static library are not registered by themselves; this call makes the
        // :/demo path resolvable in that case too.
        Q_INIT_RESOURCE(demo_data);
        QFile f(QStringLiteral(":/demo/demo-data.sql"));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("demo data missing"));
        QString sql = QString::fromUtf8(f.readAll());
        // Hashed once, so all placeholders receive the same hash.
        sql.replace(QStringLiteral(":PWHASH"), PasswordHash::hash(demoPassword));
        QSqlDatabase db = dm.ADOCPOST();
        // Only a semicolon directly before a newline ends a statement; one inside a line stays
        // part of it.
        for (const QString& part : sql.split(QStringLiteral(";\n"))) {
            QString s = part.trimmed();
            // "-- users\nINSERT ..." becomes "INSERT ..."; a part holding only comments ends up
            // empty, since section() finds nothing after the last line.
            while (s.startsWith(QStringLiteral("--")))
                s = s.section(QLatin1Char('\n'), 1).trimmed();
            if (s.isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(s))
                throw DbError(QStringLiteral("EOleException"), q.lastError().text());
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
        return 1;
    }
    std::printf("demo data loaded\n");
    return 0;
}
