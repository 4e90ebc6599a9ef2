// The database update of the setup tool against a real database, and its window.
#include "CommonU.h"
#include "DbError.h"
#include "FrmFstMainU.h"
#include "MasterLoad.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "SetupFixtures.h"
#include "SetupUpdate.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Runs the database update through SetupUpdate::Run and through the window, and checks the
// outcome, what the observer or message box was told, and what the tables and system catalogs hold
// afterwards. init() drops the schemas before each data row, so a case first builds its own state,
// by Schema::CreateMissing or by a complete first run, then seeds or damages it and runs the
// update again. Roles belong to the whole server and outlive that drop, so the cases using kProbe
// drop the role themselves. Outcome is registered as a metatype because the data tables carry it
// in a QVariant.
Q_DECLARE_METATYPE(SetupUpdate::Outcome)

using SetupUpdate::Outcome;
namespace Text = SetupUpdate::Text;
using namespace SetupFixture;

namespace {
// It has to stay within the length the login takes and must have no blanks around it:
// administrator_data wraps it in blanks and expects the stored hash to match the bare text.
const QString kPass = QStringLiteral("adminpw");

// The suite's own client role, which the test script created: it keeps its
// password and gets its rights again.
SetupUpdate::ClientRole client() { return {TestDb::AppUser(), QString()}; }

// A role of these tests' own, so the suite's client role keeps its password.
const QString kProbe = QStringLiteral("koru_setup_probe");

// The window as it opens on a workstation whose koru.ini names the test
// data source.
void showWindow(TFrmFstMain& w)
{
    // The folder has to exist before the ini file can be written in it. The window is already
    // constructed when it gets here, but it is shown only after the entry is on disk.
    QDir().mkpath(AppDataFolder());
    QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), TestDb::Dsn()));
    w.show();
    // A failing check in this helper returns from the helper alone; QtTest marks the test as
    // failed, but the calling test function carries on with its next line.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// A connection as `role` through the test data source; closed when refused.
QSqlDatabase probe(const QString& role, const QString& password)
{
    // One named connection serves all calls, and copies of a QSqlDatabase share it, so a new call
    // closes what an earlier call returned. Passing false to database() fetches the connection
    // without opening it with the previous credentials.
    const QString name = QStringLiteral("PROBE");
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    // The name, user and password take effect only at the next open(), so a connection still open
    // from an earlier call must be closed first.
    db.close();
    db.setDatabaseName(TestDb::Dsn());
    db.setUserName(role);
    // QODBC builds a connection string from these values, so the password is quoted for it; the
    // tests use one with a blank and punctuation.
    db.setPassword(TdmMAIN::QuoteOdbcValue(password));
    // The result is not checked here because several tests expect a refusal; callers look at
    // isOpen() on the returned connection.
    db.open();
    return db;
}

// Adds a user whose name is 旧 followed by the ID and whose password is the plain text 'old'. Both
// values serve as markers: a test that finds them again knows the update left the row alone.
void addUser(const QString& id, int mntflg)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"PASSW\", \"USERNM\", \"MNTFLG\")"
                                " VALUES ('%1', 'old', '旧%1', %2)")
                     .arg(id)
                     .arg(mntflg));
}

// Builds one disease master line of exactly 20 quoted fields, with `name` in the third and the
// twelfth. The name goes in unescaped, so a caller who wants a quote in it has to double it.
QString disease(const QString& bkno, const QString& updkbn = QStringLiteral("0"), const QString& name = QStringLiteral("病名"))
{
    return QStringLiteral("\"%1\",\"%2\",\"%3\",\"ビョウメイ\",\"1\",\"\",\"A000\",\"\",\"\",\"\",\"\",\"%3\",\"\",\"0\","
                          "\"20200101\",\"\",\"00\",\"0\",\"\",\"\"")
        .arg(updkbn, bkno, name);
}
}

// QtTest runs the private slots in the order they are declared and takes a slot named like another
// plus _data as that test's table. init() runs again before each row, so rows of one table do not
// see each other's schemas.
class TestSetup : public QObject {
    Q_OBJECT
private slots:
    // The connection is the owner's because the cases drop schemas, create roles and read
    // pg_authid, none of which the client's role could do.
    void initTestCase()
    {
        TestDb::Init(TestDb::As::Owner);
        Msg::SetTitle(QStringLiteral("退院サマリ作成支援システム"));
    }

    void init() { DropAll(); }

    void cleanupTestCase()
    {
        // The last case leaves its own data behind, and the drop also takes the client role's
        // rights on the schema with it. The tables are therefore created again first and the
        // rights granted on them after that.
        DropAll();
        TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"KORU_REF\" CASCADE"));
        Schema::CreateMissing();
        TestDb::GrantClientRights();
    }

    // A fresh database gets everything; a second run creates nothing, keeps
    // the administrator and reloads the masters to the same content.
    void emptyDatabaseThenSecondRun()
    {
        RecordingObserver first;
        QCOMPARE(SetupUpdate::Run(kPass, client(), first), Outcome::Done);
        QVERIFY(first.failures.isEmpty());
        // The check comes before the creation, first for the schema and then for each table in
        // turn, which the first four messages show for the schema and M_ALLERGY.
        QCOMPARE(first.steps.mid(0, 4),
            (QStringList{QStringLiteral("スキーマ存在チェック中"), QStringLiteral("スキーマ作成中"),
                QStringLiteral("M_ALLERGY存在チェック中"), QStringLiteral("M_ALLERGYテーブル作成中")}));
        QCOMPARE(first.steps.filter(QStringLiteral("テーブル作成中")).size(), 18);
        // It ends by saying whether a standby keeps the saves too.
        QCOMPARE(first.steps.mid(first.steps.size() - 6),
            (QStringList{QStringLiteral("利用者マスタ更新中"), QStringLiteral("患者マスタ更新中"),
                QStringLiteral("病名マスタ更新中"), QStringLiteral("手術・処置名称マスタ更新中"),
                QStringLiteral("スタンバイサーバー：なし"), QStringLiteral("正常終了")}));

        // The tables match their definitions in every respect.
        CreateReference(QStringLiteral("KORU_REF"));
        QCOMPARE(Catalog(QStringLiteral("KORU")), Catalog(QStringLiteral("KORU_REF")));
        // Two empty catalogs would also compare equal, so this floor shows that the comparison
        // above really read columns and keys.
        QVERIFY(Catalog(QStringLiteral("KORU")).size() > 200);

        // The expected row counts come from the embedded master texts themselves, so shipping a
        // longer or shorter master needs no change here. The check that both are above zero keeps
        // an unreadable resource from matching an empty table.
        const int diseases = MasterLoad::EmbeddedLines(QStringLiteral("rcM_NMAIN_CSV")).size();
        const int procedures = MasterLoad::EmbeddedLines(QStringLiteral("rcM_KCODE_CSV")).size();
        QVERIFY(diseases > 0 && procedures > 0);
        QCOMPARE(Count(QStringLiteral("M_NMAIN")), diseases);
        QCOMPARE(Count(QStringLiteral("M_KCODE")), procedures);
        // Positions count from zero, so a load of 100 lines would report a maximum of 99 and
        // finish at 99. The diseases come first, then the procedures.
        QCOMPARE(first.progress, (QVector<QPair<int, int>>{{diseases - 1, diseases - 1}, {procedures - 1, procedures - 1}}));

        QCOMPARE(Count(QStringLiteral("M_USER")), 1);
        // Reads the administrator's row as one text. CONCAT_WS skips nulls, so UPDUSERID is turned
        // into the word null to keep its place; the last two values show that UPDDTM is empty and
        // that INSDTM was stored without fractions of a second.
        QCOMPARE(
            TestDb::Scalar(
                QStringLiteral(
                    "SELECT CONCAT_WS('|', \"USERKANA\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\", \"KOK\", \"MNTFLG\", \"COMM\","
                    " TO_CHAR(\"YSTRDTE\", 'YYYYMMDD'), TO_CHAR(\"YENDDTE\", 'YYYYMMDD'), TO_CHAR(\"PASSCDTE\", 'YYYYMMDD'),"
                    " \"INSUSERID\", COALESCE(\"UPDUSERID\", 'null'), (\"UPDDTM\" IS NULL),"
                    " (\"INSDTM\" = DATE_TRUNC('second', \"INSDTM\")))"
                    " FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = 'admin'"))
                .toString(),
            QStringLiteral("しょきかんりしゃ|初期管理者|9|1|1|1|1|自動作成初期管理利用者|20000101|20991231|%1|admin|null|t|t")
                .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        // The query needs no WHERE because the count above has shown that the table holds a single
        // row.
        const QString stored = TestDb::Scalar(QStringLiteral("SELECT \"PASSW\" FROM \"KORU\".\"M_USER\"")).toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::matches(stored, kPass));

        // The digests are taken before the masters are damaged. The one for M_USER covers the
        // whole row, so a second run that merely stamped the administrator again would show up.
        const QString users = Digest(QStringLiteral("M_USER"));
        const QString nmain = Digest(QStringLiteral("M_NMAIN"));
        const QString kcode = Digest(QStringLiteral("M_KCODE"));
        // Rows changed in between are put back by the reload.
        TestDb::Exec(QStringLiteral(
            "DELETE FROM \"KORU\".\"M_NMAIN\" WHERE \"BKNO\" IN (SELECT MIN(\"BKNO\") FROM \"KORU\".\"M_NMAIN\")"));
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KCODE\" SET \"SNM\" = 'changed'"));

        RecordingObserver second;
        // No password is needed this time: the first run left a user with MNTFLG 1, and the update
        // asks for one only when there is no such user.
        QCOMPARE(SetupUpdate::Run(QString(), client(), second), Outcome::Done);
        QVERIFY(second.steps.filter(QStringLiteral("テーブル作成中")).isEmpty());
        // The filter text also matches the message for the schema, so the 18 tables and the one
        // schema give 19 checks.
        QCOMPARE(second.steps.filter(QStringLiteral("存在チェック中")).size(), 19);
        QCOMPARE(Digest(QStringLiteral("M_USER")), users);
        QCOMPARE(Digest(QStringLiteral("M_NMAIN")), nmain);
        QCOMPARE(Digest(QStringLiteral("M_KCODE")), kcode);
        QCOMPARE(Catalog(QStringLiteral("KORU")), Catalog(QStringLiteral("KORU_REF")));
        QVERIFY(Catalog(QStringLiteral("KORU")).size() > 200);
    }

    // The rows as shipped, field by field, including the empty kept fields.
    void mastersAsShipped()
    {
        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Done);
        // Together with the next line this splits the optional fields in two groups: RDCD keeps an
        // empty field as an empty string and must never be null, while YOBI1, MVBKNO and BCHGCD
        // turn it into null and must never be empty.
        QCOMPARE(Count(QStringLiteral("M_NMAIN"), QStringLiteral("\"RDCD\" IS NULL OR \"BKNO\" IS NULL")), 0);
        QCOMPARE(Count(QStringLiteral("M_NMAIN"), QStringLiteral("\"YOBI1\" = '' OR \"MVBKNO\" = '' OR \"BCHGCD\" = ''")), 0);
        // The key has a blank inside it, which the load must keep while it trims the ends of a
        // field.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"SNM\" FROM \"KORU\".\"M_KCODE\" WHERE \"KCODE\" = 'K000 1'")).toString(),
            QStringLiteral("創傷処理 筋肉、臓器に達するもの（長径５センチメートル未満）"));
    }

    // Master lines: the field rules and the all-or-nothing load.
    void masterLoad_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("check"); // SQL giving one text after a load
        QTest::addColumn<QString>("expected");

        // COALESCE writes the word null where a column is null, so the expected text tells null
        // from an empty string. Without it CONCAT_WS would drop the null and shift the values
        // after it. The %1 is filled with each row's key.
        const QString rowOf
            = QStringLiteral("SELECT CONCAT_WS('|', \"UPDKBN\", COALESCE(\"BYONM\", 'null'), COALESCE(\"YOBI2\", 'null'),"
                             " COALESCE(\"RDCD\", 'null'), \"RNO\") FROM \"KORU\".\"M_NMAIN\" WHERE \"BKNO\" = '%1'");
        // The quoted comma must not split the name. YOBI2 ends as null and RDCD as an empty
        // string, which gives the word null followed by nothing between two bars, and the padded 7
        // is trimmed and read as a number.
        QTest::newRow("comma in quotes, blanks as null, empty kept")
            << QStringList{QStringLiteral("\"1\",\"30000001\",\"左,右\",\"カナ\",\"\",\"\",\"\",\"\",\"\",\"   \",\"\",\"\",\"\","
                                          "\" 7 \",\"\",\"\",\"\",\"\",\"\",\"\"")}
            << true << rowOf.arg(QStringLiteral("30000001")) << QStringLiteral("1|左,右|null||7");
        // The line has 19 quoted fields, and the comma at its end supplies the twentieth as an
        // empty one. The leading tab has to go before the first field is read, and the doubled
        // quote becomes a single one.
        QTest::newRow("doubled quotes, control characters, trailing comma")
            << QStringList{QStringLiteral("\t\"0\",\"30000002\",\"a\"\"b\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                          "\"0\",\"\",\"\",\"\",\"\",\"\",")}
            << true << rowOf.arg(QStringLiteral("30000002")) << QStringLiteral("0|a\"b|null||0");
        // None of these characters may be treated as an escape or as syntax on the way to the
        // database. The comma after the brace sits inside the quotes, and the doubled quotes
        // around the e come out as single ones.
        QTest::newRow("backslash, parentheses and braces kept")
            << QStringList{disease(QStringLiteral("30000009"), QStringLiteral("0"), QStringLiteral("a\\b(c){d},\"\"e\"\""))}
            << true << rowOf.arg(QStringLiteral("30000009")) << QStringLiteral("0|a\\b(c){d},\"e\"|null||0");
        // Two full batches and three rows over, so both the full size and the short last batch are
        // exercised. If kBatchRows were 100 this would be 203 lines with the keys 40000000 to
        // 40000202. The distinct count equals the plain count only when no key is repeated.
        QStringList many;
        for (int i = 0; i < 2 * MasterLoad::kBatchRows + 3; ++i)
            many << disease(QString::number(40000000 + i));
        QTest::newRow("several batches")
            << many << true
            << QStringLiteral("SELECT CONCAT_WS('|', COUNT(*), MIN(\"BKNO\"), MAX(\"BKNO\"), COUNT(DISTINCT \"BKNO\"))"
                              " FROM \"KORU\".\"M_NMAIN\"")
            << QStringLiteral("%1|40000000|%2|%1").arg(many.size()).arg(40000000 + many.size() - 1);
        // The bad line stands between two good ones, so a load that kept the lines before it or
        // went on after it would be noticed by the digest.
        QTest::newRow("non-integer UPDKBN in the middle") << QStringList{disease(QStringLiteral("30000003")),
            disease(QStringLiteral("30000004"), QStringLiteral("x")), disease(QStringLiteral("30000005"))}
                                                          << false << QString() << QString();
        QTest::newRow("name longer than its column") << QStringList{disease(QStringLiteral("30000006")),
            disease(QStringLiteral("30000007"), QStringLiteral("0"), QString(31, QChar(0x75C5)))}
                                                     << false << QString() << QString();
        // Both lines satisfy the field rules on their own, so the refusal has to come from the key
        // in the database, after the old rows were already to be replaced.
        QTest::newRow("duplicate key (database error)")
            << QStringList{disease(QStringLiteral("30000008")), disease(QStringLiteral("30000008"))} << false << QString()
            << QString();
        // An empty list has to be an error; taken as a valid master it would leave the table
        // without rows.
        QTest::newRow("empty master text") << QStringList{} << false << QString() << QString();
        // The appended field makes 21 where 20 are expected.
        QTest::newRow("a field too many") << QStringList{disease(QStringLiteral("30000010")),
            disease(QStringLiteral("30000011")) + QStringLiteral(",\"x\"")}
                                          << false << QString() << QString();
    }

    void masterLoad()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, loads);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // The tables alone are created here, without a full update, so the shipped masters are not
        // loaded and the two rows below are the whole content.
        Schema::CreateMissing();
        SilentObserver ui;
        // These two rows have a double use: after a failed load they must still be there
        // unchanged, and after a good one they must be gone, since the row count has to equal the
        // number of new lines.
        MasterLoad::Load(
            MasterCsv::diseaseMaster(), {disease(QStringLiteral("10000001")), disease(QStringLiteral("10000002"))}, ui);
        const QString before = Digest(QStringLiteral("M_NMAIN"));
        bool threw = false;
        try {
            MasterLoad::Load(MasterCsv::diseaseMaster(), lines, ui);
        } catch (const DbError&) {
            threw = true;
        }
        // The transaction must have ended on both paths; left open on the shared connection it
        // would swallow the statements of whatever runs next.
        QVERIFY(!dmMAIN->inTransaction());
        // Only DbError is caught, so a line refused by the field rules and an empty master have to
        // arrive as the same exception type as an error from the database itself.
        QCOMPARE(threw, !loads);
        // A rejected load is judged by the unchanged digest alone. Its row has no check query, so
        // the function has to return before Scalar would run an empty one.
        if (!loads) {
            QCOMPARE(Digest(QStringLiteral("M_NMAIN")), before);
            return;
        }
        QCOMPARE(Count(QStringLiteral("M_NMAIN")), lines.size());
        QCOMPARE(TestDb::Scalar(check).toString(), expected);
    }

    // Who ends up as the administrator.
    void administrator_data()
    {
        // Each entry gives an ID and its MNTFLG; a user with 1 is a maintenance user. What matters
        // is whether such a user exists, not whether the ID admin does.
        QTest::addColumn<QStringList>("users"); // "ID:MNTFLG"
        QTest::addColumn<QString>("password");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("admin"); // "fresh", "old" or "none"
        QTest::addColumn<int>("rows");

        QTest::newRow("no users") << QStringList{} << kPass << Outcome::Done << QString() << "fresh" << 1;
        // Nobody here has MNTFLG 1, so the existing admin row is turned into the initial
        // administrator rather than joined by a new one, and the row count stays at 2.
        QTest::newRow("admin not a maintenance user") << QStringList{QStringLiteral("admin:0"), QStringLiteral("doc:0")} << kPass
                                                      << Outcome::Done << QString() << "fresh" << 2;
        // boss has MNTFLG 1, so an administrator exists already. The empty password is then no
        // error, and the admin row keeps its old name although its own flag is 0.
        QTest::newRow("another maintenance user") << QStringList{QStringLiteral("admin:0"), QStringLiteral("boss:1")} << QString()
                                                  << Outcome::Done << QString() << "old" << 2;
        // The password given is left unused: no admin row is created as long as some maintenance
        // user exists.
        QTest::newRow("maintenance user, password ignored")
            << QStringList{QStringLiteral("boss:1")} << kPass << Outcome::Done << QString() << "none" << 1;
        // Three blanks count as no password because the text is trimmed first, and the existing
        // admin row must be left as it was.
        QTest::newRow("no password given") << QStringList{QStringLiteral("admin:0")} << QStringLiteral("   ")
                                           << Outcome::NoAdminPassword << Text::NoAdminPassword << "old" << 1;
        // Eleven characters are too many. This shares its outcome with a missing password and
        // differs in the message alone.
        QTest::newRow("password longer than the login takes")
            << QStringList{} << QStringLiteral("12345678901") << Outcome::NoAdminPassword << Text::AdminPasswordTooLong << "none"
            << 0;
        QTest::newRow("password trimmed as the login trims")
            << QStringList{} << QStringLiteral(" %1 ").arg(kPass) << Outcome::Done << QString() << "fresh" << 1;
    }

    void administrator()
    {
        QFETCH(QStringList, users);
        QFETCH(QString, password);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        QFETCH(QString, admin);
        QFETCH(int, rows);
        Schema::CreateMissing();
        // An entry such as boss:1 is cut at the colon into the ID boss and the flag 1.
        for (const QString& u : users)
            addUser(u.section(QLatin1Char(':'), 0, 0), u.section(QLatin1Char(':'), 1).toInt());

        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(password, client(), ui), outcome);
        QCOMPARE(ui.failures, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(Count(QStringLiteral("M_USER")), rows);
        const QString name
            = TestDb::Scalar(QStringLiteral("SELECT \"USERNM\" FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = 'admin'")).toString();
        // The name tells the three cases apart: a fresh administrator has the initial name, an
        // untouched row the marker from addUser, and a missing row gives an empty text.
        QCOMPARE(name, admin == "fresh" ? QStringLiteral("初期管理者") : admin == "old" ? QStringLiteral("旧admin") : QString());
        if (admin == "fresh")
            QVERIFY(PasswordHash::matches(
                TestDb::Scalar(QStringLiteral("SELECT \"PASSW\" FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = 'admin'")).toString(),
                kPass));
        // The administrator is settled before the masters are loaded, so a refusal there must
        // leave the disease master empty.
        if (outcome != Outcome::Done) {
            QCOMPARE(ui.steps.last(), QStringLiteral("利用者マスタ更新中"));
            QCOMPARE(Count(QStringLiteral("M_NMAIN")), 0);
        }
    }

    // An older database with the narrow password column gets it widened,
    // its rows kept, and then takes the hashed administrator.
    void passwordColumnWidened()
    {
        // Only the schema and M_USER are set up by hand; the update has to create the other tables
        // and widen this one in the same run.
        TestDb::Exec(QStringLiteral("CREATE SCHEMA \"KORU\""));
        // The current definition is narrowed by a text replacement, which does nothing if the
        // definition's wording ever changes. The length check after the loop catches that, as it
        // would then not find 24. The loop variable is a copy because replace() alters it in
        // place.
        for (QString s : Schema::CreateStatements(QStringLiteral("M_USER")))
            TestDb::Exec(
                s.replace(QStringLiteral("\"PASSW\" character varying(128)"), QStringLiteral("\"PASSW\" character varying(24)")));
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS"
                                               " WHERE TABLE_SCHEMA = 'KORU' AND COLUMN_NAME = 'PASSW'"))
                     .toInt(),
            24);
        addUser(QStringLiteral("doc"), 0);

        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Done);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS"
                                               " WHERE TABLE_SCHEMA = 'KORU' AND COLUMN_NAME = 'PASSW'"))
                     .toInt(),
            128);
        // The plain text 'old' must survive: widening the column does not hash or reset the
        // passwords already in it.
        QCOMPARE(Count(QStringLiteral("M_USER"), QStringLiteral("\"USERID\" = 'doc' AND \"PASSW\" = 'old'")), 1);
        QCOMPARE(Count(QStringLiteral("M_USER"), QStringLiteral("\"USERID\" = 'admin' AND \"MNTFLG\" = 1")), 1);
        CreateReference(QStringLiteral("KORU_REF"));
        // The catalog lists the columns in order, so this passes only if the column was widened in
        // place; dropping and adding it again would put it last.
        QCOMPARE(Catalog(QStringLiteral("KORU")), Catalog(QStringLiteral("KORU_REF")));
        QVERIFY(Catalog(QStringLiteral("KORU")).size() > 200);
    }

    // One current, live summary per patient, department and admission day is
    // a rule of the database: an older database gets its index from the
    // update, unless its rows already break the rule; then the update stops
    // and names each group of duplicates.
    void liveAdmissionIndex_data()
    {
        QTest::addColumn<QString>("rows"); // KNO, VERNO, ACTKBN, DELKBN, KACD of patient 1001 admitted 2024-04-01
        QTest::addColumn<QString>("detail");
        // Department 10 has one row with ACTKBN 1 and DELKBN 0; its second version has ACTKBN 0
        // and its third row is deleted as well. Department 20 has one live row, so no group has
        // two.
        QTest::newRow("no duplicates") << "(1,1,1,0,10),(1,2,0,0,10),(2,1,0,1,10),(3,1,1,0,20)"
                                       << "";
        // In department 10 the rows of KNO 1 and 2 are live and KNO 5 is deleted, which gives (2).
        // In department 20 KNO 3 and both versions of KNO 4 are live, which gives (3).
        QTest::newRow("two live rows")
            << "(1,1,1,0,10),(2,1,1,0,10),(3,1,1,0,20),(4,1,1,0,20),(4,2,1,0,20),(5,1,0,1,10)"
            << "D_TAIYOU に同じキーの行が複数あるため索引 D_TAIYOU_LIVE_ADMISSION を作成できません。\r\n"
               "\"ID\"=1001, \"KACD\"=10, \"NDTE\"=2024-04-01 00:00:00+09 (2)\r\n"
               "\"ID\"=1001, \"KACD\"=20, \"NDTE\"=2024-04-01 00:00:00+09 (3)";
    }
    void liveAdmissionIndex()
    {
        QFETCH(QString, rows);
        QFETCH(QString, detail);
        RecordingObserver ready;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ready), Outcome::Done);
        // The first run created the index, and with it in place the duplicate rows below could not
        // be inserted.
        TestDb::Exec(QStringLiteral("DROP INDEX \"KORU\".\"D_TAIYOU_LIVE_ADMISSION\""));
        // Splitting at the inner brackets leaves one bracket on the first and one on the last
        // piece, which the two remove() calls take off. The remainder, such as 1,1,1,0,10, fills
        // the first five columns as it stands.
        for (const QString& row : rows.split(QStringLiteral("),(")))
            TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\","
                                        " \"KACD\", \"ID\", \"NDTE\") VALUES (%1, 1001, TO_TIMESTAMP('20240401','YYYYMMDD'))")
                             .arg(QString(row).remove(u'(').remove(u')')));
        const QString before = Digest(QStringLiteral("D_TAIYOU"));

        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), detail.isEmpty() ? Outcome::Done : Outcome::Failed);
        const bool indexed = TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM PG_INDEXES WHERE SCHEMANAME = 'KORU'"
                                                           " AND INDEXNAME = 'D_TAIYOU_LIVE_ADMISSION'"))
                                 .toInt()
            == 1;
        QCOMPARE(indexed, detail.isEmpty());
        // This holds for both rows of the table: the update reports duplicates but does not delete
        // or alter any of them.
        QCOMPARE(Digest(QStringLiteral("D_TAIYOU")), before);
        if (!detail.isEmpty()) {
            QCOMPARE(ui.failures, QStringList{Text::TableFailed});
            QCOMPARE(ui.details, QStringList{QStringLiteral("EDatabaseError\r\n") + detail});
            QCOMPARE(ui.steps.last(), QStringLiteral("索引作成中"));
        }
    }

    // The search indexes come as additions: an update puts back any that is
    // missing and leaves those there, run after run.
    void searchIndexesAdded()
    {
        // The list of names keeps the other indexes of the schema out of the result. STRING_AGG
        // gives null or a shorter text when some are missing, so one comparison covers all seven.
        const QString indexes
            = QStringLiteral("SELECT STRING_AGG(INDEXNAME, ',' ORDER BY INDEXNAME) FROM PG_INDEXES WHERE SCHEMANAME = 'KORU'"
                             " AND INDEXNAME IN ('D_TAIYOU_ID', 'D_TAIYOU_NDTE', 'D_TAIYOU_TDTE', 'M_KANJA_KNJKANA_TRGM',"
                             " 'D_KANBYO_BYONM_TRGM', 'M_NMAIN_BYONM_TRGM', 'M_NMAIN_BYOKANA_TRGM')");
        const QString all = QStringLiteral("D_KANBYO_BYONM_TRGM,D_TAIYOU_ID,D_TAIYOU_NDTE,D_TAIYOU_TDTE,"
                                           "M_KANJA_KNJKANA_TRGM,M_NMAIN_BYOKANA_TRGM,M_NMAIN_BYONM_TRGM");
        // The first round creates the indexes in a fresh database, and the second meets them
        // already there and must neither fail nor lose one.
        for (int run = 0; run < 2; ++run) {
            RecordingObserver ui;
            QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Done);
            QCOMPARE(TestDb::Scalar(indexes).toString(), all);
        }
        // Two of the seven are taken away while five stay, so the next run has to decide for each
        // index by itself.
        TestDb::Exec(QStringLiteral("DROP INDEX \"KORU\".\"D_TAIYOU_ID\""));
        TestDb::Exec(QStringLiteral("DROP INDEX \"KORU\".\"M_KANJA_KNJKANA_TRGM\""));
        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Done);
        QCOMPARE(TestDb::Scalar(indexes).toString(), all);
    }

    // Readings typed by hand before are brought into the stored form once,
    // history versions included; a second run changes nothing.
    void patientKanaNormalised()
    {
        RecordingObserver ready;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ready), Outcome::Done);
        // The reading is put in as raw SQL, so the caller supplies the quotes and can also pass
        // the bare word NULL.
        const QString insert = QStringLiteral(
            "INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"DELKBN\", \"KNJNAME\", \"KNJKANA\","
            " \"SEX\", \"BIRTH\") VALUES (%1, %2, %3, 0, '患者', %4, 0, TO_TIMESTAMP('19500101', 'YYYYMMDD'))");
        // Patient 1 has two versions, an old one with ACTKBN 0 in full-width katakana and a
        // current one in hiragana. Both must end as the same half-width text with a half-width
        // blank.
        TestDb::Exec(insert.arg(1).arg(1).arg(0).arg(QStringLiteral("'ヤマモト　タロウ'")));
        TestDb::Exec(insert.arg(1).arg(2).arg(1).arg(QStringLiteral("'やまもと　たろう'")));
        TestDb::Exec(insert.arg(2).arg(1).arg(1).arg(QStringLiteral("'ﾔﾏﾀﾞ ﾊﾅｺ'")));
        TestDb::Exec(insert.arg(3).arg(1).arg(1).arg(QStringLiteral("NULL")));
        const QString kana = QStringLiteral("SELECT STRING_AGG(COALESCE(\"KNJKANA\", '-'), '|' ORDER BY \"ID\", \"RNO\")"
                                            " FROM \"KORU\".\"M_KANJA\"");
        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Done);
        // The third patient's reading was already in the stored form and stays, and the null one
        // stays null, shown as a dash.
        QCOMPARE(TestDb::Scalar(kana).toString(), QStringLiteral("ﾔﾏﾓﾄ ﾀﾛｳ|ﾔﾏﾓﾄ ﾀﾛｳ|ﾔﾏﾀﾞ ﾊﾅｺ|-"));
        // Called directly, the function reports no rows changed, since the run above has already
        // converted them.
        QCOMPARE(SetupUpdate::NormalisePatientKana(), 0);
    }

    // Each failure stops the update with its message and leaves what was there.
    void failures_data()
    {
        QTest::addColumn<QString>("fixture"); // run on a database that has every table and both masters
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<QString>("kept"); // table whose content must not change

        // PostgreSQL gives each table a row type of the same name, so the composite type blocks
        // the creation of M_KCODE. It is not a table, however, so the existence check still finds
        // none and the update goes on to create it.
        QTest::newRow("table cannot be created")
            << QStringLiteral("DROP TABLE \"KORU\".\"M_KCODE\"; DROP TABLE \"KORU\".\"M_SYSTEM\";"
                              " CREATE TYPE \"KORU\".\"M_KCODE\" AS (\"X\" integer)")
            << Text::TableFailed << QStringLiteral("M_KCODEテーブル作成中") << QStringLiteral("M_NMAIN");
        // NOT VALID lets the constraint be added although the rows present break it, while new
        // rows are still checked. No real key is empty, so the first insert of the reload fails.
        QTest::newRow("disease master rejected")
            << QStringLiteral("ALTER TABLE \"KORU\".\"M_NMAIN\" ADD CONSTRAINT \"NOLOAD\" CHECK (\"BKNO\" = '') NOT VALID")
            << Text::DiseaseFailed << QStringLiteral("病名マスタ更新中") << QStringLiteral("M_NMAIN");
        // Dropping and adding the column moves it to the end with its name and type unchanged.
        // That gets past the comparison with the definitions, and the load itself has to notice
        // the order.
        QTest::newRow("disease master columns out of order")
            << QStringLiteral("ALTER TABLE \"KORU\".\"M_NMAIN\" DROP COLUMN \"UPDKBN\";"
                              " ALTER TABLE \"KORU\".\"M_NMAIN\" ADD COLUMN \"UPDKBN\" integer")
            << Text::DiseaseFailed << QStringLiteral("病名マスタ更新中") << QStringLiteral("M_NMAIN");
        // The disease master is loaded before this one and has been replaced by the time of the
        // failure, so M_KCODE is the table to compare here.
        QTest::newRow("procedure master rejected")
            << QStringLiteral("ALTER TABLE \"KORU\".\"M_KCODE\" ADD CONSTRAINT \"NOLOAD\" CHECK (\"KCODE\" = '') NOT VALID")
            << Text::ProcedureFailed << QStringLiteral("手術・処置名称マスタ更新中") << QStringLiteral("M_KCODE");
        // The second name has 28 characters. It fits PAVO's 40 but not the 24 of KORU's own
        // column. The first department would fit, yet M_KA must not keep it either. Copying
        // announces no step of its own, so the last message is still that of the procedures.
        QTest::newRow("department too long to copy")
            << QStringLiteral("CREATE SCHEMA \"PAVO\"; CREATE TABLE \"PAVO\".\"M_KA\" (\"KACD\" integer, \"KANM\" varchar(40),"
                              " \"KARNM\" varchar(4), \"DSPKBN\" integer);"
                              " INSERT INTO \"PAVO\".\"M_KA\" VALUES (1, '内科', '内', 0),"
                              " (2, 'とても長い診療科の名前がここに二十五文字以上続いています', '長', 0)")
            << Text::DepartmentsFailed << QStringLiteral("手術・処置名称マスタ更新中") << QStringLiteral("M_KA");
    }

    void failures()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QFETCH(QString, lastStep);
        QFETCH(QString, kept);
        RecordingObserver ready;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ready), Outcome::Done);
        // Rows the failed step must keep.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_NMAIN\" SET \"BYONM\" = 'before'"));
        // The statements are separated by plain splitting, so no fixture may contain a semicolon
        // inside a literal.
        for (const QString& s : fixture.split(QLatin1Char(';')))
            TestDb::Exec(s);
        // Taken after both the marker and the fixture. Without the marker text in BYONM, a reload
        // of the shipped disease rows would give the same digest and go unnoticed.
        const QString before = Digest(kept);

        RecordingObserver ui;
        // The department question comes up only in the row that creates PAVO; answered with yes,
        // it leads to the failing copy. In the other rows the answer stays unused.
        ui.answers = {true};
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Failed);
        QCOMPARE(ui.failures, QStringList{message});
        QCOMPARE(ui.steps.last(), lastStep);
        QCOMPARE(Digest(kept), before);
        QVERIFY(!dmMAIN->inTransaction());
    }

    // An existing table whose columns differ from its definition stops the
    // update before anything is loaded, naming every difference.
    void tableDifferences()
    {
        RecordingObserver ready;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ready), Outcome::Done);
        // The marker differs from the shipped names, so the digest would change if the masters
        // were reloaded in spite of the differences.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_NMAIN\" SET \"BYONM\" = 'before'"));
        // This and the next three statements make one difference of each sort: a changed type, a
        // column too many, a column too few and a changed null rule.
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"M_KA\" ALTER COLUMN \"KANM\" TYPE character varying(10)"));
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_MESS\" ADD COLUMN \"EXTRA\" integer"));
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"M_KCODE\" DROP COLUMN \"SNM\""));
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"M_USER\" ALTER COLUMN \"USERNM\" SET NOT NULL"));
        const QString before = Digest(QStringLiteral("M_NMAIN"));

        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Failed);
        QCOMPARE(ui.failures, QStringList{Text::TableMismatch});
        // One failure carries all four differences as lines of a single text. Their order is not
        // that of the statements above, M_USER coming second although it was altered last, so it
        // has to come from the update.
        QCOMPARE(ui.details,
            QStringList{QStringLiteral("M_KA.KANM: character varying(10)（定義: character varying(24)）\r\n"
                                       "M_USER.USERNM: NOT NULL（定義: NULL可）\r\n"
                                       "D_MESS.EXTRA: 定義にない列です（integer）\r\n"
                                       "M_KCODE.SNM: 列がありません（定義: character varying(128)）")});
        QCOMPARE(ui.steps.last(), QStringLiteral("テーブル定義照合中"));
        QCOMPARE(Digest(QStringLiteral("M_NMAIN")), before);
        QVERIFY(!dmMAIN->inTransaction());
    }

    // The window shows the details with the message, as the console prints them.
    void windowShowsTheDetails()
    {
        RecordingObserver ready;
        QCOMPARE(SetupUpdate::Run(kPass, client(), ready), Outcome::Done);
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"M_KA\" ALTER COLUMN \"KANM\" TYPE character varying(10)"));
        MessageRecorder rec;
        rec.answers = {true};
        TFrmFstMain w;
        showWindow(w);
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
        // The box shows the message, a blank line and then the detail. The comparison follows the
        // click directly, so the update has to be finished when the click returns.
        QCOMPARE(rec.texts(),
            (QStringList{Text::Confirm,
                Text::TableMismatch + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("M_KA.KANM: character varying(10)（定義: character varying(24)）")}));
        // After a failure the window must stay open, and the close button, which cannot be used
        // during a run, must be available again.
        QVERIFY(w.isVisible());
        QVERIFY(w.bbtnClose->isEnabled());
    }

    // The client's role: what it may do once the update has made it.
    void clientRoleRights()
    {
        // A role left by an earlier case would keep its password. PostgreSQL refuses to drop a
        // role that still holds rights on something, which works here because init() has already
        // dropped the schemas the rights were on.
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        MakePavo({QStringLiteral("1|内科|内|0")});
        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QStringLiteral("s3cret pw!")}, ui), Outcome::Done);
        QVERIFY(ui.steps.contains(QStringLiteral("クライアント用DBユーザー更新中")));
        // Created later by an owner, as a future update might.
        TestDb::Exec(QStringLiteral("CREATE TABLE \"KORU\".\"LATER\" (\"A\" integer)"));

        QSqlDatabase db = probe(kProbe, QStringLiteral("s3cret pw!"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        // The second value says whether the statement must succeed. The order matters for the rows
        // on M_KA: department 99 is inserted, then changed, then deleted, so nothing is left over.
        // LATER was created after the update, so reading it depends on default privileges and not
        // on a grant made table by table.
        const QList<QPair<QString, bool>> statements = {
            {QStringLiteral("SELECT * FROM \"KORU\".\"M_USER\""), true},
            {QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\") VALUES (99, 'x')"), true},
            {QStringLiteral("UPDATE \"KORU\".\"M_KA\" SET \"KANM\" = 'y' WHERE \"KACD\" = 99"), true},
            {QStringLiteral("DELETE FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = 99"), true},
            {QStringLiteral("SELECT * FROM \"KORU\".\"LATER\""), true},
            {QStringLiteral("SELECT * FROM \"PAVO\".\"M_KA\""), true},
            {QStringLiteral("INSERT INTO \"PAVO\".\"M_KA\" VALUES (9, 'x', 'x', 0)"), false},
            {QStringLiteral("CREATE TABLE \"KORU\".\"X\" (\"A\" integer)"), false},
            {QStringLiteral("TRUNCATE \"KORU\".\"M_KA\""), false},
            {QStringLiteral("ALTER TABLE \"KORU\".\"M_KA\" ADD COLUMN \"Z\" integer"), false},
            {QStringLiteral("DROP TABLE \"KORU\".\"M_KA\""), false},
            {QStringLiteral("CREATE SCHEMA \"X\""), false},
            {QStringLiteral("COPY (SELECT 1) TO PROGRAM 'true'"), false},
        };
        for (const auto& [sql, allowed] : statements) {
            // Each statement commits or fails by itself, so a refused one does not spoil those
            // after it. The message names the statement, as the loop would otherwise not show
            // which one broke.
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql) == allowed, qPrintable(sql + QStringLiteral("\n") + q.lastError().text()));
        }
        db.close();
        // The password must be stored as a SCRAM verifier and the role must be no superuser.
        // pg_authid can be read by a superuser only, which is why the owner's connection is asked.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT rolpassword LIKE 'SCRAM-SHA-256$%' AND NOT rolsuper FROM pg_authid"
                                               " WHERE rolname = '%1'")
                                    .arg(kProbe))
                     .toBool(),
            true);
        // In an expanded access list the grantee 0 stands for PUBLIC, so this counts rights
        // through which any role could create objects in the schema.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_namespace n, aclexplode(n.nspacl) a"
                                               " WHERE n.nspname = 'KORU' AND a.grantee = 0 AND a.privilege_type = 'CREATE'"))
                     .toInt(),
            0);
    }

    // The access log: the client's role adds rows and reads them, and can
    // neither forge the server's stamps nor change, delete or empty rows,
    // not even with the rights granted by hand. A later update puts dropped
    // triggers back and keeps every row.
    void accessLogKept()
    {
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QStringLiteral("s3cret pw!")}, ui), Outcome::Done);
        QVERIFY(ui.steps.contains(QStringLiteral("アクセスログ保護設定中")));
        QSqlDatabase db = probe(kProbe, QStringLiteral("s3cret pw!"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        // The lambda gives back just whether the statement went through, as the test has to try
        // the same statements twice under different rights.
        const auto run = [&db](const QString& sql) {
            QSqlQuery q(db);
            return q.exec(sql);
        };
        // The client sends its own time, user and address. The insert must succeed all the same;
        // the values are replaced and not refused.
        QVERIFY(run(QStringLiteral("INSERT INTO \"KORU\".\"D_ACCESSLOG\" (\"LOGDTM\", \"DBUSER\", \"TERMADDR\", \"USERID\","
                                   " \"LOGKBN\", \"ID\") VALUES ('2001-01-01', 'postgres', '10.9.9.9', 'u1', 1, 42)")));
        QVERIFY(run(QStringLiteral("SELECT * FROM \"KORU\".\"D_ACCESSLOG\"")));
        // The three stamps must hold the server's values, while USERID and ID stay as sent.
        // client_addr is null for a local socket connection, so IS NOT DISTINCT FROM is needed: a
        // plain equals sign would give null and match nothing.
        QCOMPARE(Count(QStringLiteral("D_ACCESSLOG"),
                     QStringLiteral("\"LOGDTM\" > NOW() - INTERVAL '1 minute' AND \"DBUSER\" = '%1'"
                                    " AND \"TERMADDR\" IS NOT DISTINCT FROM (SELECT client_addr FROM pg_stat_activity"
                                    " WHERE usename = '%1') AND \"USERID\" = 'u1' AND \"ID\" = 42")
                         .arg(kProbe)),
            1);
        // The first four statements touch the rows and the last two the triggers. The order
        // matters, because the loop after the grant takes the first four by position.
        const QStringList refused{QStringLiteral("UPDATE \"KORU\".\"D_ACCESSLOG\" SET \"USERID\" = 'u2'"),
            QStringLiteral("UPDATE \"KORU\".\"D_ACCESSLOG\" SET \"LOGDTM\" = '2001-01-01'"),
            QStringLiteral("DELETE FROM \"KORU\".\"D_ACCESSLOG\""), QStringLiteral("TRUNCATE \"KORU\".\"D_ACCESSLOG\""),
            QStringLiteral("DROP TRIGGER \"D_ACCESSLOG_KEEP\" ON \"KORU\".\"D_ACCESSLOG\""),
            QStringLiteral("ALTER TABLE \"KORU\".\"D_ACCESSLOG\" DISABLE TRIGGER ALL")};
        for (const QString& sql : refused)
            QVERIFY2(!run(sql), qPrintable(sql));
        // With these rights the permission check no longer stops the statements, so the refusals
        // that follow have to come from the triggers. The last two statements need ownership of
        // the table, which no such grant gives, so they are not repeated.
        TestDb::Exec(QStringLiteral("GRANT UPDATE, DELETE, TRUNCATE ON \"KORU\".\"D_ACCESSLOG\" TO %1").arg(kProbe));
        for (const QString& sql : refused.mid(0, 4))
            QVERIFY2(!run(sql), qPrintable(sql));
        db.close();
        QCOMPARE(Count(QStringLiteral("D_ACCESSLOG"), QStringLiteral("\"USERID\" = 'u1'")), 1);

        // Two of the three triggers are dropped and the third is left, so the next run must add
        // what is missing without failing on what is there.
        TestDb::Exec(QStringLiteral("DROP TRIGGER \"D_ACCESSLOG_STAMP\" ON \"KORU\".\"D_ACCESSLOG\""));
        TestDb::Exec(QStringLiteral("DROP TRIGGER \"D_ACCESSLOG_NOTRUNCATE\" ON \"KORU\".\"D_ACCESSLOG\""));
        RecordingObserver again;
        // Both passwords are empty: the administrator and the role exist from the first run, and
        // neither needs a new one.
        QCOMPARE(SetupUpdate::Run(QString(), {kProbe, QString()}, again), Outcome::Done);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(tgname, ',' ORDER BY tgname) FROM pg_trigger"
                                               " WHERE tgrelid = '\"KORU\".\"D_ACCESSLOG\"'::regclass"))
                     .toString(),
            QStringLiteral("D_ACCESSLOG_KEEP,D_ACCESSLOG_NOTRUNCATE,D_ACCESSLOG_STAMP"));
        QCOMPARE(Count(QStringLiteral("D_ACCESSLOG")), 1);
        // The rights the grant by hand added are taken back too.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(privilege_type, ',' ORDER BY privilege_type)"
                                               " FROM information_schema.role_table_grants WHERE grantee = '%1'"
                                               " AND table_schema = 'KORU' AND table_name = 'D_ACCESSLOG'")
                                    .arg(kProbe))
                     .toString(),
            QStringLiteral("INSERT,SELECT"));
    }

    // A later run keeps the role's password unless a new one is given.
    void clientRolePassword()
    {
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        RecordingObserver ui;
        // One observer serves all three runs, so the check at the end that it has no failures
        // covers each of them.
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QStringLiteral("first")}, ui), Outcome::Done);
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QString()}, ui), Outcome::Done);
        QVERIFY(probe(kProbe, QStringLiteral("first")).isOpen());
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QStringLiteral("second")}, ui), Outcome::Done);
        QVERIFY(!probe(kProbe, QStringLiteral("first")).isOpen());
        QVERIFY(probe(kProbe, QStringLiteral("second")).isOpen());
        // The connection returned by probe() was a temporary, but the named connection behind it
        // stays open and has to be closed by its name. Passing false keeps database() from opening
        // it anew.
        QSqlDatabase::database(QStringLiteral("PROBE"), false).close();
        QVERIFY(ui.failures.isEmpty());
    }

    // A role that cannot serve the client stops the update before the
    // administrator and the masters.
    void clientRoleRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail"); // text the detail holds

        // This text hides the function probe() within this table. It already has its role name
        // filled in, so the arg() calls below apply only to the strings they follow.
        const QString probe = QStringLiteral("CREATE ROLE %1 LOGIN").arg(kProbe);
        // A role that does not exist yet cannot be created without a password. For an existing one
        // an empty password means keeping the present one, which is why the later rows get past
        // this check.
        QTest::newRow("new role without password")
            << kProbe << QString() << QString() << Outcome::NoClientPassword << Text::NoClientPassword << QString();
        QTest::newRow("password not ASCII") << kProbe << QStringLiteral("ぱすわーど") << QString() << Outcome::NoClientPassword
                                            << Text::ClientPasswordUnusable << QString();
        // PostgreSQL folds unquoted names to lower case and does not allow a hyphen in them, so
        // this name would work only in quotes.
        QTest::newRow("name that needs quoting") << QStringLiteral("Koru-App") << QStringLiteral("pw") << QString()
                                                 << Outcome::BadClientRole << Text::BadClientRole << QStringLiteral("Koru-App");
        QTest::newRow("the owner") << QStringLiteral("postgres") << QString() << QString() << Outcome::BadClientRole
                                   << Text::BadClientRole << QStringLiteral("スーパーユーザー");
        QTest::newRow("member of another role")
            << kProbe << QString() << probe + QStringLiteral("; GRANT pg_read_all_data TO %1").arg(kProbe)
            << Outcome::BadClientRole << Text::BadClientRole << QStringLiteral("pg_read_all_data");
        // The table is put in the public schema, which DropAll does not touch, so the test
        // function has to remove it itself.
        QTest::newRow("owner of a table") << kProbe << QString()
                                          << probe
                + QStringLiteral("; CREATE TABLE public.koru_probe_owned (a integer);"
                                 " ALTER TABLE public.koru_probe_owned OWNER TO %1")
                      .arg(kProbe) << Outcome::BadClientRole
                                          << Text::BadClientRole << QStringLiteral("所有");
    }
    void clientRoleRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, fixture);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        // The table goes first because PostgreSQL refuses to drop a role that still owns one.
        TestDb::Exec(QStringLiteral("DROP TABLE IF EXISTS public.koru_probe_owned"));
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        // Most rows have no fixture, and without SkipEmptyParts the split would yield one empty
        // statement for them.
        for (const QString& s : fixture.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            TestDb::Exec(s);

        RecordingObserver ui;
        QCOMPARE(SetupUpdate::Run(kPass, {name, password}, ui), outcome);
        QCOMPARE(ui.failures, QStringList{message});
        // An empty expected detail is contained in any text, so for those rows this line checks no
        // more than that a detail was recorded.
        QVERIFY2(ui.details.first().contains(detail), qPrintable(ui.details.first()));
        QCOMPARE(ui.steps.last(), QStringLiteral("クライアント用DBユーザー更新中"));
        QCOMPARE(Count(QStringLiteral("M_USER")), 0);
        // A refusal must leave the role as it was: not created where the fixture made none, and
        // still there where it did.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = '%1'").arg(kProbe)).toInt(),
            fixture.isEmpty() ? 0 : 1);
        TestDb::Exec(QStringLiteral("DROP TABLE IF EXISTS public.koru_probe_owned"));
    }

    // Any workstation may set default privileges for the objects its role
    // would create. They are entries the role owns, but no object: the update
    // removes them, says so and goes on, and the next run has nothing to say.
    void clientRoleDefaultPrivileges()
    {
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        RecordingObserver first;
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QStringLiteral("pw")}, first), Outcome::Done);
        {
            QSqlDatabase db = probe(kProbe, QStringLiteral("pw"));
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
            // Each statement leaves one entry in pg_default_acl, the REVOKE too, because it
            // departs from the built-in default by which PUBLIC may execute functions. That makes
            // the three entries counted below.
            for (const QString& sql : {QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT ALL ON TABLES TO PUBLIC"),
                     QStringLiteral("ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC"),
                     QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE ON SEQUENCES TO PUBLIC")}) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral("\n") + q.lastError().text()));
            }
            db.close();
        }
        const QString entries = QStringLiteral("SELECT COUNT(*) FROM pg_default_acl WHERE defaclrole = "
                                               "(SELECT oid FROM pg_roles WHERE rolname = '%1')")
                                    .arg(kProbe);
        QCOMPARE(TestDb::Scalar(entries).toInt(), 3);

        RecordingObserver second;
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QString()}, second), Outcome::Done);
        QCOMPARE(second.failures, QStringList());
        QCOMPARE(second.notices.size(), 1);
        const QStringList lines = second.notices.first().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), Text::DefaultPrivilegesRemoved.arg(kProbe));
        // The headline and one line for each of the three removed entries.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.contains(QStringLiteral("スキーマ public のシーケンス: PUBLIC")), qPrintable(lines.join('\n')));
        // Once PUBLIC has lost the right, the only grantee left in that entry is the role itself,
        // so the line names the role and not PUBLIC.
        QVERIFY2(lines.contains(QStringLiteral("全スキーマの関数: %1").arg(kProbe)), qPrintable(lines.join('\n')));
        QCOMPARE(TestDb::Scalar(entries).toInt(), 0);
        // The role can still log in with its first password, so removing the entries did not go by
        // way of dropping and creating the role.
        QVERIFY(probe(kProbe, QStringLiteral("pw")).isOpen());
        QSqlDatabase::database(QStringLiteral("PROBE"), false).close();

        RecordingObserver third;
        QCOMPARE(SetupUpdate::Run(kPass, {kProbe, QString()}, third), Outcome::Done);
        QCOMPARE(third.notices, QStringList());
    }

    // The window takes the role and its password; a missing password puts the
    // focus on its field.
    void windowClientRole_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        QTest::newRow("created") << kProbe << QStringLiteral("pw")
                                 << QStringList{Text::Confirm, Text::Success + QStringLiteral("\r\nスタンバイサーバー：なし")}
                                 << QString();
        QTest::newRow("no password") << kProbe << QString() << QStringList{Text::Confirm, Text::NoClientPassword}
                                     << QStringLiteral("edtAppPass");
        // The detail for an unusable name is the name itself, set under the message after a blank
        // line.
        QTest::newRow("unusable name") << QStringLiteral("Koru-App") << QStringLiteral("pw")
                                       << QStringList{Text::Confirm, Text::BadClientRole + QStringLiteral("\r\n\r\nKoru-App")}
                                       << QStringLiteral("edtAppUser");
    }
    void windowClientRole()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        MessageRecorder rec;
        rec.answers = {true};
        TFrmFstMain w;
        showWindow(w);
        QCOMPARE(w.edtAppUser->text(), QStringLiteral("koru_app"));
        w.edtAppUser->setText(user);
        QTest::keyClicks(w.edtAdminPass, kPass);
        QTest::keyClicks(w.edtAppPass, password);
        // The field must show one asterisk for each character typed, so a password of two
        // characters appears as two.
        QCOMPARE(w.edtAppPass->displayText(), QString(password.size(), QLatin1Char('*')));
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        if (!focus.isEmpty())
            QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
        else
            QVERIFY(probe(kProbe, password).isOpen());
        QSqlDatabase::database(QStringLiteral("PROBE"), false).close();
    }

    // パスワード再設定 sets the clients' role's password and nothing else;
    // never that of a role that could not be the client's, nor of none.
    void windowResetsClientPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // what the second box starts with
        QTest::addColumn<QString>("detail"); // and holds
        QTest::addColumn<QString>("focus");
        QTest::newRow("reset") << kProbe << QStringLiteral("second") << Text::ClientPasswordReset.arg(kProbe) << QString()
                               << QString();
        QTest::newRow("no password") << kProbe << QString() << Text::NoClientPassword << QString()
                                     << QStringLiteral("edtAppPass");
        QTest::newRow("the owner") << QStringLiteral("postgres") << QStringLiteral("second") << Text::BadClientRole
                                   << QStringLiteral("スーパーユーザー") << QStringLiteral("edtAppUser");
        QTest::newRow("no such role") << QStringLiteral("koru_nobody") << QStringLiteral("second")
                                      << Text::NoClientRole.arg(QStringLiteral("koru_nobody")) << QString()
                                      << QStringLiteral("edtAppUser");
    }
    void windowResetsClientPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(QString, focus);
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(kProbe));
        // The role gets a login and a known password but no rights, since all that is tested is
        // which password opens a connection.
        TestDb::Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'first'").arg(kProbe));
        MessageRecorder rec;
        rec.answers = {true};
        TFrmFstMain w;
        showWindow(w);
        w.edtAppUser->setText(user);
        QTest::keyClicks(w.edtAppPass, password);
        QTest::mouseClick(w.bbtnAppPass, Qt::LeftButton);
        // The first box is the question and the second the result, on success as well as on
        // refusal.
        QCOMPARE(rec.texts().size(), 2);
        QCOMPARE(rec.texts()[0], Text::ConfirmPasswordReset.arg(user));
        QVERIFY2(rec.texts()[1].startsWith(message) && rec.texts()[1].contains(detail), qPrintable(rec.texts()[1]));
        const bool reset = focus.isEmpty();
        if (!reset)
            QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
        // After a reset the old password must be refused and the new one accepted. In the other
        // rows it is the reverse, including those where the window names a different role:
        // kProbe's password must not change then.
        QCOMPARE(probe(kProbe, QStringLiteral("first")).isOpen(), !reset);
        QCOMPARE(probe(kProbe, QStringLiteral("second")).isOpen(), reset);
        QSqlDatabase::database(QStringLiteral("PROBE"), false).close();
        // Nothing else was set up: the schema dropped before the case is still missing.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = 'KORU'")).toInt(), 0);
        QVERIFY(w.bbtnClose->isEnabled());
    }

    // The nursing-care system: the department question and the link row.
    void pavo_data()
    {
        QTest::addColumn<bool>("pavo");
        QTest::addColumn<QString>("ownDepartment"); // a row already in M_KA, or empty
        QTest::addColumn<int>("linkBefore"); // NUM1 of an existing code-10 row, -1 none
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("departments"); // M_KA after the run
        QTest::addColumn<QString>("link"); // code-10 row after the run

        // The fields are KACD, KANM, KARNM, DSPKBN and INSUSERID, then whether UPDDTM is null and
        // whether INSDTM is set. PAVO holds 外科 with blanks around it and the copy is trimmed. The
        // rows are ordered by KACD, so 1 comes before 5 although it was added second.
        const QString copied = QStringLiteral("1|内科|内|0|admin|t|t;5|外科|外|1|admin|t|t");
        const QString on = QStringLiteral("1|PAVO患者属性連携フラグ");
        QTest::newRow("no nursing-care system") << false << QString() << -1 << true << false << QString() << QString();
        QTest::newRow("copy departments") << true << QString() << -1 << true << true << copied << on;
        QTest::newRow("no copy, link still recorded") << true << QString() << -1 << false << true << QString() << on;
        // A department already in M_KA is enough to leave the question out, and the row stays as
        // it was. The link row is recorded regardless.
        QTest::newRow("own departments: not asked") << true << QStringLiteral("9|整形外科|整|0") << -1 << true << false
                                                    << QStringLiteral("9|整形外科|整|0|fixture|t|t") << on;
        // A link row with NUM1 0 must not be set back to 1, and its text stays too. M_KA is empty
        // here, so the department question is still asked.
        QTest::newRow("link row switched off is kept")
            << true << QString() << 0 << false << true << QString() << QStringLiteral("0|手動");
    }

    void pavo()
    {
        QFETCH(bool, pavo);
        QFETCH(QString, ownDepartment);
        QFETCH(int, linkBefore);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, departments);
        QFETCH(QString, link);
        // The tables are needed before the run so that a department and a link row can be put in
        // as an earlier version would have left them.
        Schema::CreateMissing();
        if (pavo)
            MakePavo({QStringLiteral("5|  外科  | 外 |1"), QStringLiteral("1|内科|内|0")});
        if (!ownDepartment.isEmpty()) {
            const QStringList f = ownDepartment.split(QLatin1Char('|'));
            TestDb::Exec(QStringLiteral(
                "INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSDTM\", \"INSUSERID\")"
                " VALUES (%1, '%2', '%3', %4, NOW(), 'fixture')")
                             .arg(f[0], f[1], f[2], f[3]));
        }
        if (linkBefore >= 0)
            TestDb::Exec(
                QStringLiteral("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\", \"NUM1\", \"STR1\") VALUES (10, %1, '手動')")
                    .arg(linkBefore));

        RecordingObserver ui;
        // The answer is queued even where no question is expected; whether one was asked is read
        // from the recorded questions.
        ui.answers = {answer};
        QCOMPARE(SetupUpdate::Run(kPass, client(), ui), Outcome::Done);
        QCOMPARE(ui.questions, asked ? QStringList{Text::AskDepartments} : QStringList{});
        // STRING_AGG over no rows gives null, which COALESCE turns into the empty text that the
        // table uses for no departments.
        QCOMPARE(TestDb::Scalar(
                     QStringLiteral(
                         "SELECT COALESCE(STRING_AGG(CONCAT_WS('|', \"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSUSERID\","
                         " (\"UPDDTM\" IS NULL), (\"INSDTM\" IS NOT NULL)), ';' ORDER BY \"KACD\"), '') FROM \"KORU\".\"M_KA\""))
                     .toString(),
            departments);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COALESCE(STRING_AGG(CONCAT_WS('|', \"NUM1\", \"STR1\"), ';'), '')"
                                               " FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 10"))
                     .toString(),
            link);
    }

    // A department already in M_KA takes PAVO's name and is stamped as changed.
    void copyDepartmentsUpdatesExisting()
    {
        Schema::CreateMissing();
        MakePavo({QStringLiteral("1|内科|内|1"), QStringLiteral("2|外科|外|0")});
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSUSERID\")"
                                    " VALUES (1, '旧内科', '旧', 0, 'fixture')"));
        SetupUpdate::CopyDepartments();
        // Department 1 keeps fixture as its creator and gets admin as the one who changed it, with
        // a time in whole seconds. Department 2 is new, so its UPDUSERID reads null; its UPDDTM is
        // null as well, which makes the comparison null, and CONCAT_WS leaves it out. That is why
        // its text ends one value earlier.
        QCOMPARE(TestDb::Scalar(
                     QStringLiteral(
                         "SELECT STRING_AGG(CONCAT_WS('|', \"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSUSERID\", "
                         "COALESCE(\"UPDUSERID\", 'null'),"
                         " (\"UPDDTM\" = DATE_TRUNC('second', \"UPDDTM\"))), ';' ORDER BY \"KACD\") FROM \"KORU\".\"M_KA\""))
                     .toString(),
            QStringLiteral("1|内科|内|1|fixture|admin|t;2|外科|外|0|admin|null"));
    }

    // The window: data source from koru.ini, the question, the steps, the end.
    void window_data()
    {
        QTest::addColumn<QString>("typedSource"); // replaces what koru.ini offered; "-" keeps it
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("label");

        QTest::newRow("runs to the end") << "-" << kPass << true
                                         << QStringList{Text::Confirm,
                                                Text::Success + QStringLiteral("\r\nスタンバイサーバー：なし")}
                                         << true << QString() << QStringLiteral("正常終了");
        // With the question answered no, nothing starts: the label stays empty and the window
        // stays open.
        QTest::newRow("answered no") << "-" << kPass << false << QStringList{Text::Confirm} << false << QString() << QString();
        // Two blanks count as no data source. The question is asked first, but the label stays
        // empty because no step has begun.
        QTest::newRow("no data source") << "  " << kPass << true << QStringList{Text::Confirm, Text::NoDataSource} << false
                                        << QStringLiteral("edtOdbc") << QString();
        // The label keeps the last step reached, which shows that the tables were dealt with
        // before the missing password stopped the update.
        QTest::newRow("no administrator password")
            << "-" << QString() << true << QStringList{Text::Confirm, Text::NoAdminPassword} << false
            << QStringLiteral("edtAdminPass") << QStringLiteral("利用者マスタ更新中");
    }

    void window()
    {
        QFETCH(QString, typedSource);
        QFETCH(QString, password);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, closed);
        QFETCH(QString, focus);
        QFETCH(QString, label);
        // Here the entry is written before the window is constructed, so the data source is on
        // disk whenever the window comes to read it.
        QDir().mkpath(AppDataFolder());
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), TestDb::Dsn()));

        MessageRecorder rec;
        rec.answers = {answer};
        TFrmFstMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.edtOdbc->text(), TestDb::Dsn());
        QVERIFY(w.pbCnt->isHidden());
        QCOMPARE(w.bbtnUpdate->text(), QStringLiteral(" 実　行"));
        QCOMPARE(w.bbtnClose->toolTip(), QStringLiteral("処理を終了します。"));
        if (typedSource != "-")
            w.edtOdbc->setText(typedSource);
        QTest::keyClicks(w.edtAdminPass, password);
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);

        QCOMPARE(rec.texts(), messages);
        QCOMPARE(rec.messages.first().first, Msg::Kind::Question);
        // The window closes by itself after a complete run. In that case the close button is
        // expected to be still disabled; in the others it must be usable again.
        QCOMPARE(w.isVisible(), !closed);
        QCOMPARE(w.lblMsg->text(), label);
        QCOMPARE(w.bbtnClose->isEnabled(), !closed);
        // No override cursor may remain, whichever way the run ended, since it would cover the
        // whole application.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        if (!focus.isEmpty())
            QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
        // Only a closed window means a finished update, and the administrator's row shows that it
        // reached the database with the password typed in.
        if (closed)
            QCOMPARE(Count(QStringLiteral("M_USER"), QStringLiteral("\"USERID\" = 'admin' AND \"MNTFLG\" = 1")), 1);
    }
};

// Supplies main() with an application object for the window tests. The class with Q_OBJECT is
// defined in a source file and not in a header, so the moc output has to be included at the end of
// it.
QTEST_MAIN(TestSetup)
#include "test_setup.moc"
