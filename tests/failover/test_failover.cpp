// The database server dies under an open editor: a synchronous standby of
// its own cluster (scripts/standby.sh) is promoted, and the data source that
// names both servers takes the client to it on the next action.
#include "../summary/fixtures.h"
#include "../summary/windows.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "TestDb.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace SummaryFixture;

namespace {
const QString kDsn = QStringLiteral("KoruFailover");

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}
}

class TestFailover : public QObject {
    Q_OBJECT
    QTemporaryDir m_run;
    int m_primaryPort = 0;

    QProcessEnvironment scriptEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORU_RUN_DIR"), m_run.path());
        env.insert(QStringLiteral("KORU_PGPORT"), QString::number(m_primaryPort));
        env.remove(QStringLiteral("KORU_STANDBY_PORT"));
        env.remove(QStringLiteral("KORU_STANDBY_DIR"));
        env.insert(QStringLiteral("ODBCINI"), m_run.filePath(QStringLiteral("odbc.ini")));
        return env;
    }

    // Runs a program to its end; its output when it failed.
    QString run(const QString& program, const QStringList& args, QProcessEnvironment env = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(env.isEmpty() ? scriptEnvironment() : env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(180000))
            return program + QStringLiteral(" did not finish");
        const QString out = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : program + QLatin1Char(' ') + out;
    }
    QString script(const QString& name, const QStringList& args) const
    {
        return run(QStringLiteral("bash"), QStringList{QStringLiteral(KORU_SCRIPTS "/") + name} + args);
    }

    // A connection of its own, opened now, as the owner: what a workstation
    // started after the failover finds.
    QVariant freshScalar(const QString& sql)
    {
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("fresh"));
            db.setDatabaseName(kDsn);
            db.setUserName(QStringLiteral("postgres"));
            db.setPassword(TestDb::Password());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    value = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
        return value;
    }

    int clientServerPort()
    {
        QSqlQuery q(dmMAIN->ADOCPOST());
        return q.exec(QStringLiteral("SELECT inet_server_port()")) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_run.isValid());
        // Ports of their own, away from the suite's cluster.
        m_primaryPort = qEnvironmentVariableIntValue("KORU_PGPORT") + 1000;
        QVERIFY2(m_primaryPort > 1000, "KORU_PGPORT is not set (run through scripts/test.sh)");
        QString failure = script(QStringLiteral("pg.sh"), {QStringLiteral("start"), QStringLiteral("Asia/Tokyo")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = script(QStringLiteral("pg.sh"), {QStringLiteral("createdb"), QStringLiteral("koru_failover")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = script(QStringLiteral("standby.sh"), {QStringLiteral("create")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = script(QStringLiteral("odbc.sh"), {kDsn, QStringLiteral("koru_failover")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString ownerPassword = readFile(m_run.filePath(QStringLiteral("pgpassword")));
        const QString appPassword = readFile(m_run.filePath(QStringLiteral("apppassword")));
        QProcessEnvironment env = scriptEnvironment();
        env.insert(QStringLiteral("KORU_DB_PASSWORD"), ownerPassword);
        env.insert(QStringLiteral("KORU_ADMIN_PASSWORD"), QStringLiteral("adm1n"));
        env.insert(QStringLiteral("KORU_APP_PASSWORD"), appPassword);
        QProcess setup;
        setup.setProcessEnvironment(env);
        setup.start(QStringLiteral(KORU_SETUP_CLI),
            {QStringLiteral("--dsn"), kDsn, QStringLiteral("--copy-departments"), QStringLiteral("no")});
        QVERIFY(setup.waitForFinished(180000));
        const QString steps = QString::fromUtf8(setup.readAllStandardOutput());
        QCOMPARE(setup.exitCode(), 0);
        // The setup tool says the saves are kept on the standby too.
        QVERIFY2(steps.contains(QStringLiteral("スタンバイサーバー：koru_standby（接続中、同期）")), qPrintable(steps));

        qputenv("ODBCINI", m_run.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("KORU_TEST_DSN", kDsn.toLatin1());
        qputenv("KORU_TEST_DBPASS", ownerPassword.toLatin1());
        qputenv("KORU_TEST_APPPASS", appPassword.toLatin1());
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"));
        Base();
        Summary(1, 1);
        Summary(
            2, 1, QStringLiteral("\"NDTE\"=TO_TIMESTAMP('20240501','YYYYMMDD'),\"TDTE\"=TO_TIMESTAMP('20240510','YYYYMMDD')"));
        Summary(
            3, 1, QStringLiteral("\"NDTE\"=TO_TIMESTAMP('20240601','YYYYMMDD'),\"TDTE\"=TO_TIMESTAMP('20240610','YYYYMMDD')"));
        Summary(
            4, 1, QStringLiteral("\"NDTE\"=TO_TIMESTAMP('20240701','YYYYMMDD'),\"TDTE\"=TO_TIMESTAMP('20240710','YYYYMMDD')"));
    }

    void cleanupTestCase()
    {
        script(QStringLiteral("standby.sh"), {QStringLiteral("stop")});
        script(QStringLiteral("pg.sh"), {QStringLiteral("stop")});
    }

    // The server stops under an open main window and editor: the message
    // poll and the save say so in the users' words, one box at a time and
    // the poll once per outage; after the server is back, the first save
    // works, also when nothing noticed the outage while it lasted.
    void outageToldOnceInJapanese()
    {
        const QString lost = DbError::ConnectionLostText();
        auto m = SummaryWindows::openMain();
        QVERIFY(m->SetupDone());
        auto e = SummaryWindows::openEditor(3, 1);
        e->memNYUKEIKA->setPlainText(QStringLiteral("停止中に入力"));
        MessageRecorder rec;
        QString failure = script(QStringLiteral("pg.sh"), {QStringLiteral("stop")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The poll's box stays open while the timer goes on firing.
        m->Timer2->setInterval(20);
        int shownWhileOpen = -1;
        rec.whileShowing = [&] {
            rec.whileShowing = nullptr;
            QTest::qWait(200);
            shownWhileOpen = rec.messages.size();
        };
        QTRY_VERIFY(!rec.messages.isEmpty());
        QTRY_COMPARE(shownWhileOpen, 1);
        QTest::qWait(200);
        QVERIFY2(rec.texts() == QStringList{lost}, qPrintable(rec.texts().join(QStringLiteral(" | "))));
        m->Timer2->stop();

        rec.clear();
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{lost});
        QVERIFY(e->isVisible());

        failure = script(QStringLiteral("pg.sh"), {QStringLiteral("start"), QStringLiteral("Asia/Tokyo")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        rec.clear();
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(e->result(), int(QDialog::Accepted));

        // A restart no statement saw: the connection is stale, not known lost.
        auto again = SummaryWindows::openEditor(4, 1);
        again->memNYUKEIKA->setPlainText(QStringLiteral("再起動後に入力"));
        failure = script(QStringLiteral("pg.sh"), {QStringLiteral("stop")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = script(QStringLiteral("pg.sh"), {QStringLiteral("start"), QStringLiteral("Asia/Tokyo")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTest::qWait(2500);
        // A transaction whose first statement meets the stale connection
        // could not be retried; it is reopened before the transaction begins.
        try {
            TransactionGuard g;
            TKoruQuery q;
            q.Add(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"NYURIYU\" = 'x' WHERE \"KNO\" = 3"));
            q.ExecSQL();
            g.commit();
        } catch (const DbError& error) {
            QFAIL(qPrintable(error.displayText()));
        }
        failure = script(QStringLiteral("pg.sh"), {QStringLiteral("stop")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = script(QStringLiteral("pg.sh"), {QStringLiteral("start"), QStringLiteral("Asia/Tokyo")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTest::qWait(2500);
        again->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(again->result(), int(QDialog::Accepted));
        QCOMPARE(
            freshScalar(QStringLiteral("SELECT \"NYUKEIKA\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 4 AND \"ACTKBN\" = 1"))
                .toString(),
            QStringLiteral("再起動後に入力"));
    }

    // A save before the primary dies is kept; the save the editor holds
    // while it is gone fails with a message and keeps the text; after the
    // standby is promoted the same button saves it, once; a workstation
    // connecting afterwards lands on the new primary, and the old one coming
    // back read-only is passed over.
    void editorCarriesOnAfterPromotion()
    {
        const int standbyPort = m_primaryPort + 1;
        QCOMPARE(clientServerPort(), m_primaryPort);
        MessageRecorder rec;
        {
            auto first = SummaryWindows::openEditor(1, 1);
            first->memNYUKEIKA->setPlainText(QStringLiteral("障害前に登録"));
            first->bbtnUpdate->click();
            QCOMPARE(first->result(), int(QDialog::Accepted));
        }
        QCOMPARE(rec.messages.size(), 0);

        auto e = SummaryWindows::openEditor(2, 1);
        e->memNYUKEIKA->setPlainText(QStringLiteral("障害中に入力"));
        const qint64 postmaster
            = readFile(m_run.filePath(QStringLiteral("pgdata/postmaster.pid"))).section(u'\n', 0, 0).toLongLong();
        QVERIFY(postmaster > 0);
        QCOMPARE(::kill(pid_t(postmaster), SIGKILL), 0);
        for (int i = 0; i < 100 && ::kill(pid_t(postmaster), 0) == 0; ++i)
            QTest::qWait(50);

        e->bbtnUpdate->click();
        QVERIFY(!rec.messages.isEmpty());
        QVERIFY(e->isVisible());
        QCOMPARE(e->memNYUKEIKA->toPlainText(), QStringLiteral("障害中に入力"));

        const QString failure = script(QStringLiteral("standby.sh"), {QStringLiteral("promote")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        rec.clear();
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(e->result(), int(QDialog::Accepted));
        QCOMPARE(clientServerPort(), standbyPort);

        const auto text = [this](int kno) {
            return freshScalar(
                QStringLiteral("SELECT \"NYUKEIKA\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = %1 AND \"ACTKBN\" = 1").arg(kno))
                .toString();
        };
        QCOMPARE(freshScalar(QStringLiteral("SELECT inet_server_port()")).toInt(), standbyPort);
        QCOMPARE(text(1), QStringLiteral("障害前に登録"));
        QCOMPARE(text(2), QStringLiteral("障害中に入力"));
        QCOMPARE(freshScalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 2")).toInt(), 1);

        // The old primary returns, read-only as a standby must: new
        // connections still go to the promoted one.
        QFile signal(m_run.filePath(QStringLiteral("pgdata/standby.signal")));
        QVERIFY(signal.open(QIODevice::WriteOnly));
        signal.close();
        QVERIFY(QProcess::execute(QStringLiteral("chown"),
                    {QStringLiteral("--reference=") + m_run.filePath(QStringLiteral("pgdata/PG_VERSION")), signal.fileName()})
            == 0);
        const QString restarted = script(QStringLiteral("pg.sh"), {QStringLiteral("start"), QStringLiteral("Asia/Tokyo")});
        QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
        TestDb::ConnectClient();
        QCOMPARE(clientServerPort(), standbyPort);
        QCOMPARE(freshScalar(QStringLiteral("SELECT pg_is_in_recovery()")).toBool(), false);
    }
};

QTEST_MAIN(TestFailover)
#include "test_failover.moc"
