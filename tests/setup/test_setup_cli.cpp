// KoruSetupCli, run as the scripts run it, against the test database.
#include "Schema.h"
#include "SetupFixtures.h"
#include "SetupUpdate.h"
#include "TestDb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace SetupFixture;

namespace {
// The default exitCode of -1 stands for a run that gave no usable result. The rows expect 0, 1 or
// 2, so such a run fails the first comparison in run() instead of passing as an expected error.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program once and blocks until it ends, collecting stdout and stderr separately because
// the tests check what appears on each.
CliRun runCli(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORU_SETUP_CLI), args);
    CliRun r;
    // False when the program did not start as well as when it is still running after 120000 ms.
    // The caller then gets an untouched CliRun, and the destructor of p kills a process that is
    // still running.
    if (!p.waitForFinished(120000))
        return r;
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Starts from the caller's environment so that the child keeps settings such as ODBCINI. Each test
// changes its own copy, so removing a password in one test does not affect the next.
QProcessEnvironment baseEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORU_DB_PASSWORD"), TestDb::Password());
    env.insert(QStringLiteral("KORU_ADMIN_PASSWORD"), QStringLiteral("adminpw"));
    env.insert(QStringLiteral("KORU_APP_PASSWORD"), TestDb::AppPassword());
    return env;
}
}

// Each test prepares the database, starts the program through runCli() as a separate process, and
// then checks exit code, output and the resulting tables over the test's own connection. init()
// also runs before each data row of run(), so no row sees the tables of the one before.
class TestSetupCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(TestDb::As::Owner); }
    void init() { DropAll(); }
    // The order matters: rights on the tables can be granted only once the tables exist again.
    void cleanupTestCase()
    {
        DropAll();
        Schema::CreateMissing();
        TestDb::GrantClientRights();
    }

    // Exit code 0 is a finished setup, 1 a setup that failed while working, 2 a command line that
    // was refused. Values in a row are matched to the columns by position and must have the
    // column's type.
    void run_data()
    {
        QTest::addColumn<QStringList>("args"); // "{dsn}" stands for the test data source
        QTest::addColumn<QString>("dbPassword"); // "{pw}" the test password, "-" unset
        QTest::addColumn<QString>("adminPassword"); // "-" unset
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out"); // lines stdout must hold, in order
        QTest::addColumn<QString>("err"); // text stderr must hold
        QTest::addColumn<int>("departments"); // rows of M_KA afterwards, -1 when not checked

        const QString done = SetupUpdate::Text::Success;
        const QString ask = SetupUpdate::Text::AskDepartments;
        // The 2 at the end matches the two departments that run() hands to MakePavo().
        QTest::newRow("copy departments") << QStringList{"--dsn", "{dsn}", "--copy-departments", "yes"} << "{pw}"
                                          << "adminpw" << 0
                                          << QStringList{"スキーマ作成中", "M_USERテーブル作成中", "利用者マスタ更新中",
                                                 "病名マスタ更新中", "手術・処置名称マスタ更新中", ask + " はい", "正常終了",
                                                 done}
                                          << QString() << 2;
        QTest::newRow("keep departments (the default)") << QStringList{"--dsn", "{dsn}"} << "{pw}"
                                                        << "adminpw" << 0 << QStringList{ask + " いいえ", done} << QString() << 0;
        // The setup has already announced the user master step when it fails, so this row checks
        // both the progress on stdout and the message on stderr.
        QTest::newRow("no administrator password")
            << QStringList{"--dsn", "{dsn}"} << "{pw}"
            << "-" << 1 << QStringList{"利用者マスタ更新中"} << SetupUpdate::Text::NoAdminPassword << -1;
        QTest::newRow("wrong database password") << QStringList{"--dsn", "{dsn}"} << "wrong"
                                                 << "adminpw" << 1 << QStringList{}
                                                 << "データベースに接続できません。\nデータソースを確認してください。\nデータベー"
                                                    "スのユーザー名またはパスワードが正しくありません。"
                                                 << -1;
        QTest::newRow("unknown data source") << QStringList{"--dsn", "NoSuchSource"} << "{pw}"
                                             << "adminpw" << 1 << QStringList{}
                                             << "データベースに接続できません。\nデータソースを確認してください。\nデータソース「"
                                                "NoSuchSource」が登録されていません。"
                                             << -1;
        QTest::newRow("no data source") << QStringList{} << "{pw}"
                                        << "adminpw" << 2 << QStringList{} << "--dsn" << -1;
        QTest::newRow("unknown option") << QStringList{"--dsn", "{dsn}", "--nonsense"} << "{pw}"
                                        << "adminpw" << 2 << QStringList{} << "nonsense" << -1;
        QTest::newRow("bad answer") << QStringList{"--dsn", "{dsn}", "--copy-departments", "maybe"} << "{pw}"
                                    << "adminpw" << 2 << QStringList{} << "--copy-departments" << -1;
    }

    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, dbPassword);
        QFETCH(QString, adminPassword);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        QFETCH(int, departments);
        MakePavo({QStringLiteral("1|内科|内|0"), QStringLiteral("2|外科|外|0")});
        args.replaceInStrings(QStringLiteral("{dsn}"), TestDb::Dsn());
        QProcessEnvironment env = baseEnvironment();
        // "{pw}" matches neither branch and keeps the password from baseEnvironment(); "wrong"
        // replaces it.
        if (dbPassword == "-")
            env.remove(QStringLiteral("KORU_DB_PASSWORD"));
        else if (dbPassword != "{pw}")
            env.insert(QStringLiteral("KORU_DB_PASSWORD"), dbPassword);
        if (adminPassword == "-")
            env.remove(QStringLiteral("KORU_ADMIN_PASSWORD"));

        const CliRun r = runCli(args, env);
        QCOMPARE(r.exitCode, exitCode);
        // Each search starts behind the previous match, so the texts must appear in the listed
        // order, with anything allowed between them. If "スキーマ作成中" is found at 0, its length of 7
        // makes the next search start at 7.
        qsizetype at = 0;
        for (const QString& line : out) {
            const qsizetype found = r.out.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, r.out)));
            at = found + line.size();
        }
        // A successful run must write nothing at all to stderr; the err column counts only for
        // failures.
        if (exitCode == 0)
            QVERIFY(r.err.isEmpty());
        else
            QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // The driver's English is not what an administrator reads.
        if (exitCode == 1)
            QVERIFY2(!r.err.contains(QStringLiteral("ODBC")), qPrintable(r.err));
        if (exitCode == 0) {
            // What the console run leaves matches the table definitions in every respect.
            CreateReference(QStringLiteral("KORU_REF"));
            QCOMPARE(Catalog(QStringLiteral("KORU")), Catalog(QStringLiteral("KORU_REF")));
            // Two empty catalogs would also compare equal, so the size shows that there was
            // something to compare.
            QVERIFY(Catalog(QStringLiteral("KORU")).size() > 200);
            // PostgreSQL refuses to drop a schema that still contains tables unless CASCADE is
            // given.
            TestDb::Exec(QStringLiteral("DROP SCHEMA \"KORU_REF\" CASCADE"));
        }
        // 0 is a real expectation, namely that no department was copied, so only negative values
        // skip these checks.
        if (departments >= 0) {
            QCOMPARE(Count(QStringLiteral("M_KA")), departments);
            QCOMPARE(Count(QStringLiteral("M_SYSTEM"), QStringLiteral("\"CODE\" = 10 AND \"NUM1\" = 1")), 1);
            QCOMPARE(Count(QStringLiteral("M_USER"), QStringLiteral("\"USERID\" = 'admin'")), 1);
        }
    }

    // The client's database user: created with the password of
    // KORU_APP_PASSWORD, which is never printed; without it a new user is
    // refused with a hint.
    void clientUser()
    {
        const QString role = QStringLiteral("koru_cli_probe");
        const QString secret = QStringLiteral("cli-s3cret");
        // Roles belong to the whole server and outlive a dropped schema. One left by an earlier
        // run would no longer be a new user, and the refusal below depends on its being new.
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        QProcessEnvironment env = baseEnvironment();
        env.remove(QStringLiteral("KORU_APP_PASSWORD"));
        const QStringList args = {QStringLiteral("--dsn"), TestDb::Dsn(), QStringLiteral("--app-user"), role};
        CliRun r = runCli(args, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(SetupUpdate::Text::NoClientPassword) && r.err.contains(QStringLiteral("KORU_APP_PASSWORD")),
            qPrintable(r.err));
        // The refused run must not leave any user behind, not even the administrator.
        QCOMPARE(Count(QStringLiteral("M_USER")), 0);

        // init() does not run between the two calls, so this run continues on whatever the refused
        // one left in the database.
        env.insert(QStringLiteral("KORU_APP_PASSWORD"), secret);
        r = runCli(args, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
        QVERIFY(r.out.contains(QStringLiteral("クライアント用DBユーザー更新中")));
        // pg_authid is read because the pg_roles view masks the password. arg() replaces only a %
        // followed by a digit, so the LIKE wildcard at the end of the pattern stays.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT rolcanlogin AND rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid"
                                               " WHERE rolname = '%1'")
                                    .arg(role))
                     .toBool(),
            true);
        // The table name is parsed like an SQL identifier and needs inner quotes to keep its upper
        // case, while the schema name is taken literally. The user may read tables but not create
        // objects.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT has_table_privilege('%1', '\"KORU\".\"M_USER\"', 'SELECT')"
                                               " AND NOT has_schema_privilege('%1', 'KORU', 'CREATE')")
                                    .arg(role))
                     .toBool(),
            true);
    }

    // --reset-app-password sets only the client's user's password, from
    // KORU_APP_PASSWORD, which is required and never printed.
    void resetClientPassword()
    {
        const QString role = QStringLiteral("koru_cli_probe");
        const QString secret = QStringLiteral("cli-n3w");
        // clientUser() leaves this role with rights on a KORU table, and PostgreSQL will not drop
        // a role that still holds rights. This relies on init() having removed the schema first.
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        TestDb::Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'old'").arg(role));
        // The stored verifier is compared before and after each run, since the server does not
        // give back the password itself.
        const QString verifier = QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'").arg(role);
        const QString old = TestDb::Scalar(verifier).toString();
        const QStringList args = {
            QStringLiteral("--dsn"), TestDb::Dsn(), QStringLiteral("--app-user"), role, QStringLiteral("--reset-app-password")};
        QProcessEnvironment env = baseEnvironment();
        env.remove(QStringLiteral("KORU_APP_PASSWORD"));
        CliRun r = runCli(args, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(SetupUpdate::Text::NoClientPassword) && r.err.contains(QStringLiteral("KORU_APP_PASSWORD")),
            qPrintable(r.err));
        // A refused reset must leave the old password in force.
        QCOMPARE(TestDb::Scalar(verifier).toString(), old);

        env.insert(QStringLiteral("KORU_APP_PASSWORD"), secret);
        r = runCli(args, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
        QVERIFY2(r.out.contains(QStringLiteral("クライアント用DBユーザー %1 のパスワードを再設定しました。").arg(role)),
            qPrintable(r.out));
        const QString now = TestDb::Scalar(verifier).toString();
        QVERIFY(now != old && now.startsWith(QStringLiteral("SCRAM-SHA-256$")));
        // Nothing else was set up.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = 'KORU'")).toInt(), 0);
        TestDb::Exec(QStringLiteral("DROP ROLE %1").arg(role));
    }

    // Without KORU_DB_PASSWORD the data source's own stored password applies.
    void dataSourcePassword()
    {
        // With ODBCINI unset the file name is empty, open() fails and the test is skipped.
        QFile ini(qEnvironmentVariable("ODBCINI"));
        if (!ini.open(QIODevice::ReadOnly))
            QSKIP("the test data source is not defined in a file named by ODBCINI");
        QString text = QString::fromUtf8(ini.readAll());
        const qsizetype start = text.indexOf(QStringLiteral("[%1]").arg(TestDb::Dsn()));
        QVERIFY(start >= 0);
        // Looks for a bracket at the start of a line, so one inside a value does not end the
        // section. With start 10 and end 50, mid() takes 41 characters, the last being the line
        // break that trimmed() removes; without a following section, -1 takes the rest.
        qsizetype end = text.indexOf(QStringLiteral("\n["), start + 1);
        QString section = text.mid(start, end < 0 ? -1 : end - start + 1).trimmed();
        section.replace(QStringLiteral("[%1]").arg(TestDb::Dsn()), QStringLiteral("[KoruSetupCliOwn]"));
        QTemporaryDir dir;
        QFile own(dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        // The renamed copy goes last in the file, so the Password line after it belongs to that
        // section. The first line break keeps its header on a line of its own if the original does
        // not end with one.
        own.write(
            (text + QStringLiteral("\n") + section + QStringLiteral("\nPassword=") + TestDb::Password() + QStringLiteral("\n"))
                .toUtf8());
        // Closing flushes the buffered text to disk before the child process reads it.
        own.close();

        QProcessEnvironment env = baseEnvironment();
        env.remove(QStringLiteral("KORU_DB_PASSWORD"));
        // Only the child sees the copied file; this process keeps its own ODBCINI and connection.
        env.insert(QStringLiteral("ODBCINI"), own.fileName());
        const CliRun r = runCli({QStringLiteral("--dsn"), QStringLiteral("KoruSetupCliOwn")}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(Count(QStringLiteral("M_USER"), QStringLiteral("\"USERID\" = 'admin'")), 1);
    }
};

QTEST_MAIN(TestSetupCli)
#include "test_setup_cli.moc"
