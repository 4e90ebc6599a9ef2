#pragma once
// A server that went away under the client, for the tests of what the
// windows and the access log do meanwhile.
#include "DbError.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Ends the server process behind ADOCPOST from a second connection, as a
// server that went down or a broken network would, and keeps the database
// closed to new connections, so the client's one attempt to reconnect fails
// too. Out of scope it opens the database again and connects ADOCPOST anew,
// so that later tests find it.
class LostConnection {
public:
    LostConnection()
    {
        QString pid;
        {
            QSqlQuery own(dmMAIN->ADOCPOST());
            if (!own.exec(QStringLiteral("SELECT pg_backend_pid()")) || !own.next())
                qFatal("cannot read the client's server process");
            pid = own.value(0).toString();
        }
        m_database = TestDb::Scalar(QStringLiteral("SELECT current_database()")).toString();
        OpenMaintenanceConnection();
        QSqlQuery q(QSqlDatabase::database(kOther));
        Run(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS false").arg(m_database));
        Run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        // The process ends shortly after the signal; wait until it has.
        for (int i = 0; i < 500; ++i) {
            q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = %1").arg(pid));
            if (q.next() && q.value(0).toInt() == 0)
                break;
            QTest::qWait(10);
        }
    }
    ~LostConnection()
    {
        AllowConnections();
        QSqlDatabase::removeDatabase(kOther);
        try {
            TestDb::ConnectClient();
        } catch (const DbError& e) {
            qFatal("cannot connect again: %s", qPrintable(e.displayText()));
        }
    }
    // The server takes connections again; ADOCPOST stays as it is, so the
    // client's next statement reopens it through the data module.
    void AllowConnections() { Run(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS true").arg(m_database)); }
    LostConnection(const LostConnection&) = delete;
    LostConnection& operator=(const LostConnection&) = delete;

private:
    // A database cannot be closed to connections from a session inside it, so
    // the second connection goes to the cluster's maintenance database, with
    // the server and driver of the test data source.
    static void OpenMaintenanceConnection()
    {
        QSettings ini(QString::fromLocal8Bit(qgetenv("ODBCINI")), QSettings::IniFormat);
        ini.beginGroup(TestDb::Dsn());
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kOther);
        other.setDatabaseName(
            QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;DATABASE=postgres")
                .arg(ini.value(QStringLiteral("Driver")).toString(), ini.value(QStringLiteral("Servername")).toString(),
                    ini.value(QStringLiteral("Port")).toString()));
        other.setUserName(QStringLiteral("postgres"));
        if (!TestDb::Password().isEmpty())
            other.setPassword(TdmMAIN::QuoteOdbcValue(TestDb::Password()));
        if (!other.open())
            qFatal("cannot open a second connection: %s", qPrintable(other.lastError().text()));
    }
    static void Run(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(kOther));
        if (!q.exec(sql))
            qFatal("cannot run %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    static constexpr const char* kOther = "KoruTestOther";
    QString m_database;
};
