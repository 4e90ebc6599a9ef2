// Connecting and logging in against a real database.
#include "CommonU.h"
#include "ConnectFailure.h"
#include "DbError.h"
#include "FrmDBSettingU.h"
#include "FrmLoginU.h"
#include "IniFile.h"
#include "KoruQuery.h"
#include "NextModal.h"
#include "PasswordHash.h"
#include "ProtectedText.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The ID, password and name are bound as parameters, but the two period expressions are pasted
// into the statement as SQL text, so a caller can pass CURRENT_DATE + 1 or NULL and let the server
// work it out. Pass only SQL expressions there, not bare dates. The name stored is 利用者 followed by
// the ID, which decisions() expects back in the login state.
void insertUser(const QString& id, const QString& storedPass, const QString& fromExpr, const QString& toExpr)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"PASSW\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\","));
    q.Add(QStringLiteral(" \"KOK\", \"MNTFLG\", \"YSTRDTE\", \"YENDDTE\")"));
    // The fixed values fill JTYP, WOK, SOK, KOK and MNTFLG in that order: 1, 1, 0, 1, 0.
    // decisions() checks the last four as wok true, sok false, kok true and mntflg false, so
    // change both places together.
    q.Add(QStringLiteral("VALUES (:USERID, :PASSW, :USERNM, 1, 1, 0, 1, 0, %1, %2)").arg(fromExpr, toExpr));
    // The last argument is the greatest length accepted; overlongParameterIsAnError() shows that
    // 25 characters against a limit of 24 raise DbError.
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.ParamStr(QStringLiteral("PASSW"), storedPass, 128);
    q.ParamStr(QStringLiteral("USERNM"), QStringLiteral("利用者") + id, 64);
    q.ExecSQL();
}
// While it lives, the process may map only a little more memory than it has
// now: enough for a login's queries, not for the 64 MB an Argon2id hash needs.
class ShortOfMemory {
public:
    // The first number in statm is the size of the address space in pages. With 50,000 pages of
    // 4096 bytes the process uses 204,800,000 bytes, and the new limit is that plus 33,554,432.
    // The 32 MB of headroom has to stay below the 64 MB a hash asks for, or hashing would succeed
    // and the test would prove nothing.
    ShortOfMemory()
    {
        getrlimit(RLIMIT_AS, &m_old);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() * rlim_t(sysconf(_SC_PAGESIZE));
        // Starting from a copy of the old limits keeps the hard limit as it was. Only the soft
        // limit drops, and an unprivileged process may raise that again up to the hard limit,
        // which is what the destructor relies on.
        rlimit tight = m_old;
        tight.rlim_cur = used + 32 * 1024 * 1024;
        setrlimit(RLIMIT_AS, &tight);
    }
    ~ShortOfMemory() { setrlimit(RLIMIT_AS, &m_old); }
    // A copy would put the old limit back when it died, lifting the restriction while the first
    // object still lives.
    ShortOfMemory(const ShortOfMemory&) = delete;
    ShortOfMemory& operator=(const ShortOfMemory&) = delete;

private:
    // The limits found at construction, both soft and hard, written back unchanged by the
    // destructor.
    rlimit m_old{};
};

// The data source file of the suite with one more source, "KoruDown", that
// names the test database on a port where no server listens.
QString odbcIniWithServerDown(const QString& folder)
{
    return TestDb::OdbcIniWithCopy(folder, QStringLiteral("KoruDown"), QStringLiteral("Port"), QStringLiteral("1"));
}

// These are SQL expressions, not values: insertUser() pastes them into its statement and the
// server evaluates them at insert time.
const QString kToday = QStringLiteral("CURRENT_DATE");
// The start of the fixture period shows up again as 2000/01/01 in the refusal texts of
// decisions_data(), and the end in kWideEnd as 2099/12/31.
const QString kWide = QStringLiteral("TO_TIMESTAMP('20000101','YYYYMMDD')");
const QString kWideEnd = QStringLiteral("TO_TIMESTAMP('20991231','YYYYMMDD')");
}

// Qt Test runs initTestCase() once, then init() before each test function and again before each of
// its data rows. The tests share the process-wide G() settings, the dmMAIN connection and
// koru.ini, none of which init() resets apart from G().login. A test that disconnects or changes
// the settings therefore has to leave a working connection and usable settings for the next one.
// m_folder lives as long as the object, so the data source file stays in place for later
// connections.
class TestLogin : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
private slots:
    void initTestCase()
    {
        // Every connection of this process reads the suite's data sources plus
        // one whose server is down.
        const QString ini = odbcIniWithServerDown(m_folder.path());
        QVERIFY2(!ini.isEmpty(), "the test data source is not defined in a file named by ODBCINI");
        // The variable has to be set before TestDb::Init(), so that connections opened from there
        // on look up their data source in the new file.
        qputenv("ODBCINI", ini.toUtf8());
        TestDb::Init();
        G().dbSource = TestDb::Dsn();
        G().dbUser = TestDb::AppUser();
        G().dbPass = TestDb::AppPassword();
    }

    // Rebuilding the table before each row undoes what a login changes. The user "plain", for
    // instance, holds a hash after a successful login and would no longer test a clear password in
    // the next row.
    void init()
    {
        // Hashing is slow by design; one hash serves every fixture user.
        static const QString pw = PasswordHash::hash(QStringLiteral("pw"));
        TestDb::Truncate({QStringLiteral("M_USER")});
        // Clearing the login state keeps a user from an earlier row from being taken for the
        // result of this one; keyboardOnlyLogin() expects an empty ID after a refusal.
        G().login = LoginState();
        insertUser(QStringLiteral("hashed"), pw, kWide, kWideEnd);
        // The blanks around the stored password are deliberate: typing "pw" must still log in, so
        // the comparison has to ignore them, and failedHashKeepsTheStoredPassword() checks that
        // they survive when no hash can be made.
        insertUser(QStringLiteral("plain"), QStringLiteral(" pw "), kWide, kWideEnd);
        // The last day of a period still counts as valid, so this user logs in while "ended",
        // whose period closed one day earlier, is refused.
        insertUser(QStringLiteral("endstoday"), pw, kWide, kToday);
        insertUser(QStringLiteral("ended"), pw, kWide, QStringLiteral("CURRENT_DATE - 1"));
        insertUser(QStringLiteral("future"), pw, QStringLiteral("CURRENT_DATE + 1"), kWideEnd);
        insertUser(QStringLiteral("noend"), pw, kWide, QStringLiteral("NULL"));
    }

    // The messages column lists the texts expected in the order they appear, and an empty list
    // means that the login shows none. The comparison is exact, so an extra or repeated message
    // fails the row too.
    void decisions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("loggedIn");
        const QString wrong = QStringLiteral("パスワードが違います。");
        // The expected texts use the workstation's date while the fixtures use the server's
        // CURRENT_DATE, so the period rows need both to be on the same day.
        const QDate today = QDate::currentDate();
        // Builds the refusal text from the first and last day; for "ended" it reads 2000/01/01～
        // followed by yesterday's date.
        auto period = [](const QDate& f, const QDate& t) {
            return QStringLiteral("本ユーザーは有効期間%1～%2のためログインできません。")
                .arg(f.toString(QStringLiteral("yyyy/MM/dd")), t.toString(QStringLiteral("yyyy/MM/dd")));
        };
        QTest::newRow("hashed") << "hashed"
                                << "pw" << QStringList{} << true;
        // The typed ID is nine characters long with its blanks, which fits the field's limit of
        // ten. A longer one would be cut by the field before the trimming could be tested.
        QTest::newRow("trimmed id and password") << "  hashed "
                                                 << " pw " << QStringList{} << true;
        QTest::newRow("plain stored value") << "plain"
                                            << "pw" << QStringList{} << true;
        // Only the case differs from the right password, so this row also shows that the
        // comparison is case-sensitive.
        QTest::newRow("wrong password") << "hashed"
                                        << "PW" << QStringList{wrong} << false;
        QTest::newRow("unknown user") << "nobody"
                                      << "pw" << QStringList{QStringLiteral("未登録ユーザーです。")} << false;
        QTest::newRow("period ends today") << "endstoday"
                                           << "pw" << QStringList{} << true;
        QTest::newRow("period ended") << "ended"
                                      << "pw" << QStringList{period(QDate(2000, 1, 1), today.addDays(-1))} << false;
        // Two messages are expected, the period first and the password second: a period that fails
        // does not stop the password check.
        QTest::newRow("period not begun, wrong password")
            << "future"
            << "x" << QStringList{period(today.addDays(1), QDate(2099, 12, 31)), wrong} << false;
        // A missing end date is read as 1899-12-30, the same day
        // serverTimeIsTheServersClockInTheWorkstationZone() gets for a null date. The period then
        // lies in the past and the user is refused, rather than being valid without end.
        QTest::newRow("no end date") << "noend"
                                     << "pw" << QStringList{period(QDate(2000, 1, 1), QDate(1899, 12, 30))} << false;
    }
    void decisions()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QStringList, messages);
        QFETCH(bool, loggedIn);
        // Declared before the window, so it outlives it and also catches messages shown while the
        // window closes.
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // Typing by key events, unlike setText(), passes through the field's own length limit, as
        // a user's input does.
        QTest::keyClicks(login.edtUser, user);
        QTest::keyClicks(login.edtPass, pass);
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        QCOMPARE(login.result() == QDialog::Accepted, loggedIn);
        if (loggedIn) {
            // The login state carries the trimmed ID, not the text as typed.
            QCOMPARE(G().login.userId, user.trimmed());
            QCOMPARE(G().login.userName, QStringLiteral("利用者") + user.trimmed());
            QVERIFY(G().login.wok && !G().login.sok && G().login.kok && !G().login.mntflg);
            QString last;
            // A successful login also writes the ID to koru.ini under KORUDB/USER.
            QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("USER"), last));
            QCOMPARE(last, user.trimmed());
            // Whatever was stored, a successful login leaves only the hash.
            const QString stored = TestDb::Scalar(
                QStringLiteral("SELECT \"PASSW\" FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = '%1'").arg(user.trimmed()))
                                       .toString();
            QVERIFY(PasswordHash::isHash(stored));
            // For the user "plain" the stored text was " pw " with blanks; that the new hash
            // matches "pw" shows it was made from the trimmed password.
            QVERIFY(PasswordHash::matches(stored, QStringLiteral("pw")));
        } else {
            // One refusal leaves the window open for another try; thirdFailureCloses() covers the
            // limit.
            QVERIFY(login.isVisible());
        }
    }

    // The user ID is left with Enter or Tab; one Enter in the password logs
    // in, and a wrong password is refused on that Enter.
    void keyboardOnlyLogin_data()
    {
        QTest::addColumn<int>("leaveUser");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("Enter, Enter") << int(Qt::Key_Return) << "pw" << QStringList{};
        QTest::newRow("Tab, Enter") << int(Qt::Key_Tab) << "pw" << QStringList{};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "pw" << QStringList{};
        QTest::newRow("wrong password") << int(Qt::Key_Tab) << "PW" << QStringList{QStringLiteral("パスワードが違います。")};
    }
    void keyboardOnlyLogin()
    {
        QFETCH(int, leaveUser);
        QFETCH(QString, pass);
        QFETCH(QStringList, messages);
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        // Keyboard focus is given only to an active window, so waiting until it is merely exposed
        // would make the focus checks below unreliable.
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QCOMPARE(QApplication::focusWidget(), login.edtUser);
        QTest::keyClicks(login.edtUser, QStringLiteral("hashed"));
        // Return, Enter and Tab must all do no more than move to the password. If the key also
        // triggered the login, a message about the empty password would turn up in the recorder.
        QTest::keyClick(login.edtUser, Qt::Key(leaveUser));
        QCOMPARE(QApplication::focusWidget(), login.edtPass);
        QTest::keyClicks(login.edtPass, pass);
        // The keypad row presses the keypad's Enter in both fields; the others, including those
        // that left the user ID with Tab, press Return here.
        QTest::keyClick(login.edtPass, leaveUser == Qt::Key_Enter ? Qt::Key_Enter : Qt::Key_Return);
        QCOMPARE(rec.texts(), messages);
        // QDialog::Rejected is 0, which is also the result of a dialog that has not finished. For
        // the wrong password it therefore says only that no login was accepted, and the visibility
        // check below shows that the window is still open.
        QCOMPARE(login.result(), int(messages.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(login.isVisible(), !messages.isEmpty());
        QCOMPARE(G().login.userId, messages.isEmpty() ? QStringLiteral("hashed") : QString());
    }

    void fieldsTakeTenCharacters()
    {
        TFrmLogin login;
        QCOMPARE(login.edtUser->maxLength(), 10);
        QCOMPARE(login.edtPass->maxLength(), 10);
        QTest::keyClicks(login.edtPass, QStringLiteral("abc"));
        // Three characters typed appear as three asterisks, so the field hides the password and
        // the mask character is fixed too.
        QCOMPARE(login.edtPass->displayText(), QStringLiteral("***"));
    }

    // The first two refusals keep the window open and the third closes it with Rejected. Each
    // gives one message, so the total of three also shows that closing adds none of its own.
    void thirdFailureCloses()
    {
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.edtUser->setText(QStringLiteral("hashed"));
        login.edtPass->setText(QStringLiteral("bad"));
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QVERIFY(login.isVisible());
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QVERIFY(!login.isVisible());
        QCOMPARE(login.result(), int(QDialog::Rejected));
        QCOMPARE(rec.messages.size(), 3);
    }

    // By default QDialog answers Escape by rejecting and hiding itself. The visibility check is
    // the one that decides here, since the result would be 0 in both cases.
    void escapeDoesNotEndTheLogin()
    {
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QTest::keyClick(login.edtUser, Qt::Key_Escape);
        QVERIFY(login.isVisible());
        QCOMPARE(login.result(), 0);
    }

    void databaseErrorIsNotARefusedAttempt()
    {
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.edtUser->setText(QStringLiteral("hashed"));
        login.edtPass->setText(QStringLiteral("pw"));
        // The connection is cut only after the window is up, so the failures come from the login's
        // queries and not from connecting at the start.
        dmMAIN->Disconnect();
        // Three clicks are as many as would close the window if a database error counted like a
        // wrong password.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(login.Button1, Qt::LeftButton);
        TestDb::ConnectClient();
        // Each click reports its own error, and the kind checked next tells it apart from an
        // ordinary refusal.
        QCOMPARE(rec.messages.size(), 3);
        QCOMPARE(rec.messages.last().first, Msg::Kind::Error);
        QVERIFY(login.isVisible());
        // Once the database answers again the same window logs the user in.
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    // An empty stored password matches nothing, whatever is typed.
    void emptyStoredPasswordNeverLogsIn_data()
    {
        QTest::addColumn<QString>("stored"); // SQL value of PASSW
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty, nothing typed") << "''"
                                              << "";
        QTest::newRow("empty, blanks typed") << "''"
                                             << "   ";
        QTest::newRow("blanks, nothing typed") << "'   '"
                                               << "";
        QTest::newRow("null, nothing typed") << "NULL"
                                             << "";
    }
    void emptyStoredPasswordNeverLogsIn()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        // The value is pasted in as SQL, which is why the rows carry their own quotes and can also
        // give NULL.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_USER\" SET \"PASSW\" = %1 WHERE \"USERID\" = 'plain'").arg(stored));
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.edtUser->setText(QStringLiteral("plain"));
        login.edtPass->setText(typed);
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("パスワードが違います。")});
        QVERIFY(login.isVisible());
    }

    // A clear password whose hash cannot be made at its first login still
    // logs in, and stays as it was instead of becoming an empty password.
    void failedHashKeepsTheStoredPassword()
    {
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.edtUser->setText(QStringLiteral("plain"));
        login.edtPass->setText(QStringLiteral("pw"));
        {
            // The block keeps the shortage to the hash and the click. The limit is lifted again
            // before the results are compared and the table is read.
            ShortOfMemory shortOfMemory;
            // Shows first that the limit really makes hashing fail, and that failure comes back as
            // an empty string. If the hash still succeeded here, the login below would prove
            // nothing.
            QVERIFY(PasswordHash::hash(QStringLiteral("pw")).isEmpty());
            QTest::mouseClick(login.Button1, Qt::LeftButton);
        }
        // The user is not told about the failed hash: the login succeeds without a message.
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(login.result(), int(QDialog::Accepted));
        // The stored value is compared with its blanks, so even a rewrite with the trimmed
        // password would fail.
        QCOMPARE(
            TestDb::Scalar(QStringLiteral("SELECT \"PASSW\" FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = 'plain'")).toString(),
            QStringLiteral(" pw "));
    }

    // A refused login takes as long for an unknown user ID as for a known one,
    // so the time does not tell which IDs exist.
    void unknownUserTakesAsLongAsAKnownOne()
    {
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // Measures five refused logins and returns the middle one of the sorted times, index 2, so
        // that one or two slow runs do not shift the result.
        auto median = [&](const QString& user) {
            QList<qint64> times;
            for (int i = 0; i < 5; ++i) {
                // The count of failures is set back before each try; otherwise the third refusal
                // would close the window halfway through the five.
                login.FintCnt = 0;
                login.edtUser->setText(user);
                login.edtPass->setText(QStringLiteral("wrong"));
                QElapsedTimer t;
                t.start();
                // The handler is called directly, so the time covers the login check and not the
                // delivery of mouse events.
                login.Button1Click();
                times << t.nsecsElapsed();
            }
            std::sort(times.begin(), times.end());
            return times.at(2);
        };
        const qint64 known = median(QStringLiteral("hashed"));
        const qint64 unknown = median(QStringLiteral("nobody"));
        // The unknown user must take more than half as long as the known one: with 60 ms for the
        // known user, 31 ms passes and 30 ms fails. The wide margin allows for a busy machine,
        // while skipping the slow hash for an unknown ID would fall far below it.
        QVERIFY2(unknown * 2 > known,
            qPrintable(QStringLiteral("unknown %1 ms, known %2 ms").arg(unknown / 1000000).arg(known / 1000000)));
        // Makes sure the second measurement really went down the path for an unknown user.
        QVERIFY(rec.texts().contains(QStringLiteral("未登録ユーザーです。")));
    }

    // Settings are forgotten only when they are wrong: an unknown data source
    // (below) or credentials the server refused; a server that is down or
    // turns the role away for now leaves them for the next start.
    void connectFailureForgetsOnlyRefusedCredentials_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // A fixture is a pattern with two places: %1 takes the role and %2 the connection limit.
        QTest::addColumn<QString>("fixture"); // run before, undone after
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<QString>("message");
        const QString user = TestDb::AppUser();
        const QString pass = TestDb::AppPassword();
        const QString failure = QStringLiteral("データベースに障害が発生しました。");
        // The clients' role refused: the administrator's setup tool puts it right.
        const QString refused = QStringLiteral("データベースがユーザー「%1」のログインを受け付けませんでした"
                                               "（パスワードが違うか、ユーザーがありません）。\r\n"
                                               "管理者がセットアップツール（KoruSetup）でクライアント用DBユーザーの"
                                               "パスワードを設定し直す必要があります。\r\n"
                                               "次回の起動時に新しいパスワードを入力してください。");
        QTest::newRow("server down") << "KoruDown" << user << pass << QString() << false << failure;
        // A limit of 0 makes the server turn the role away although its password is right, which
        // stands for a temporary shortage of connections.
        QTest::newRow("server busy for the role")
            << TestDb::Dsn() << user << pass << QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT %2") << false << failure;
        QTest::newRow("wrong password") << TestDb::Dsn() << user << QStringLiteral("wrong") << QString() << true
                                        << refused.arg(user);
        // A role that does not exist gets the same text as a wrong password, with the name that
        // was tried filled in.
        QTest::newRow("unknown user") << TestDb::Dsn() << QStringLiteral("koru_nobody") << pass << QString() << true
                                      << refused.arg(QStringLiteral("koru_nobody"));
    }
    void connectFailureForgetsOnlyRefusedCredentials()
    {
        QFETCH(QString, source);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, fixture);
        QFETCH(bool, forgotten);
        QFETCH(QString, message);
        MessageRecorder rec;
        // The folder must exist before the settings are written, as nothing here has connected yet
        // to create it.
        QDir().mkpath(AppDataFolder());
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), source));
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), password));
        // The client must be off the server, so that the login window has to open a connection of
        // its own with the settings under test.
        dmMAIN->Disconnect();
        // Fills in the role and 0, giving ALTER ROLE … CONNECTION LIMIT 0.
        if (!fixture.isEmpty())
            TestDb::Exec(fixture.arg(TestDb::AppUser()).arg(0));
        G().dbSource = source;
        G().dbUser = user;
        G().dbPass = password;
        {
            TFrmLogin login;
            login.show();
            // The window connects by itself once shown and closes when that fails, so the test
            // waits for it to disappear instead of clicking anything.
            QTRY_VERIFY(!login.isVisible());
            QVERIFY(login.ConnectFailed());
        }
        // In PostgreSQL -1 means no limit, which lets the role connect again. It has to come
        // before ConnectClient() below, which logs in as that same role.
        if (!fixture.isEmpty())
            TestDb::Exec(fixture.arg(TestDb::AppUser()).arg(-1));
        // The shared settings and the connection are put back before the messages and koru.ini are
        // compared, so a failed comparison still leaves the next test able to connect.
        G().dbSource = TestDb::Dsn();
        G().dbUser = TestDb::AppUser();
        G().dbPass = TestDb::AppPassword();
        TestDb::ConnectClient();
        QCOMPARE(rec.texts(), QStringList{message});
        QString v;
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), v));
        // Forgotten settings read back as empty text; both keys go together or stay together.
        QCOMPARE(v, forgotten ? QString() : source);
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QCOMPARE(v, forgotten ? QString() : password);
    }

    // The first start: the user typed in the dialog is the one that connects;
    // a refusal shows the server's reason, brings the dialog back with what
    // was typed and writes nothing; koru.ini takes the settings once they work.
    // The per-user folder a first start makes is its owner's alone, also
    // under a umask that lets the group write: the autosave refuses such a
    // folder, and koru.ini holds the data source's settings.
    void perUserFolderMadeOwnerOnly()
    {
        QTemporaryDir home;
        const QString kept = G().appDataFolder;
        // Neither level of this path exists yet in the fresh temporary folder, so Connect() has to
        // create it.
        G().appDataFolder = home.path() + QStringLiteral("/config/koru/");
        // Under this umask a folder made with default permissions gets mode 775, writable by the
        // group, so the check fails unless the permissions are narrowed explicitly. The umask
        // belongs to the whole process and is put back right after the block.
        const mode_t oldMask = ::umask(002);
        {
            TFrmLogin login;
            QVERIFY(login.Connect());
        }
        ::umask(oldMask);
        const QFileInfo made(G().appDataFolder);
        // The shared folder setting is restored before the checks, which may leave the function
        // early.
        G().appDataFolder = kept;
        QVERIFY(made.isDir());
        // Takes away the owner's and current user's bits and expects nothing to remain. Mode 700
        // leaves an empty set, while 775 would leave read, write and execute for the group and
        // read and execute for others.
        QCOMPARE(made.permissions()
                & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::Permissions());
    }

    void firstStartConnectsFromTheDialog()
    {
        QDir().mkpath(AppDataFolder());
        // With no koru.ini and no data source in G(), the dialog has nothing saved to start from.
        QFile::remove(IniFilePath());
        dmMAIN->Disconnect();
        G().dbSource.clear();
        MessageRecorder rec;
        int shown = 0;
        QString userShown;
        QString iniAfterRefusal;
        // A std::function is needed because the handler registers itself again for the second
        // dialog, which a plain lambda held in auto could not do by its own name. It captures by
        // reference, so the counters and texts below see what happened inside the dialogs.
        std::function<void(TFrmDBSetting*)> fill = [&](TFrmDBSetting* dlg) {
            ++shown;
            if (shown == 1) {
                userShown = dlg->edtUser->text();
                dlg->edtSource->setText(TestDb::Dsn());
                dlg->edtUser->setText(TestDb::AppUser());
                dlg->edtPass->setText(QStringLiteral("wrong"));
            } else {
                // Read while the second dialog is open, that is after the refusal and before the
                // good settings are saved.
                ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), iniAfterRefusal);
                QCOMPARE(dlg->edtUser->text(), TestDb::AppUser());
                dlg->edtPass->setText(TestDb::AppPassword());
            }
            // The handler for the second dialog must be in place before the click, because the
            // click is what leads to the refusal and the next dialog. Registering only on the
            // first round keeps a handler from being left over for a later test.
            if (shown == 1)
                OnNextModal<TFrmDBSetting>(fill);
            QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        };
        OnNextModal<TFrmDBSetting>(fill);
        QVERIFY(ShowDBSettings());
        QCOMPARE(shown, 2);
        // On a first start the dialog suggests this role before anything is typed.
        QCOMPARE(userShown, QStringLiteral("koru_app"));
        QCOMPARE(rec.messages.size(), 1);
        // The fixed first line is followed by the server's reason, which names the role; the
        // password that was tried must not appear in it.
        QVERIFY2(rec.last().startsWith(QStringLiteral("データベースに接続できません。\r\n")), qPrintable(rec.last()));
        QVERIFY2(rec.last().contains(TestDb::AppUser()), qPrintable(rec.last()));
        QVERIFY(!rec.last().contains(QStringLiteral("wrong")));
        QCOMPARE(iniAfterRefusal, QString());
        QVERIFY(dmMAIN->Connected());
        QCOMPARE(ReadDbUser(), TestDb::AppUser());
        QString v;
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), v));
        QCOMPARE(v, TestDb::Dsn());
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QCOMPARE(v, TestDb::AppPassword());
        // Asks the server which role is connected, so the answer does not depend on what the
        // client believes it used.
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT CAST(CURRENT_USER AS VARCHAR(63)) AS U"));
        q.Open();
        QCOMPARE(q.AsString(QStringLiteral("U")), TestDb::AppUser());
        // The data source was cleared above and the dialog supplied the rest, so the shared
        // settings are set to the suite's values for the tests that follow.
        G().dbSource = TestDb::Dsn();
        G().dbUser = TestDb::AppUser();
        G().dbPass = TestDb::AppPassword();
    }

    // The client connects as the role koru.ini names; files without the key
    // keep connecting as before.
    void clientConnectsAsTheRoleInKoruIni()
    {
        QDir().mkpath(AppDataFolder());
        QFile::remove(IniFilePath());
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), TestDb::Dsn()));
        // Without the DBUSER key the role falls back to "postgres", which keeps older files
        // working.
        QCOMPARE(ReadDbUser(), QStringLiteral("postgres"));
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("DBUSER"), TestDb::AppUser()));
        dmMAIN->Disconnect();
        // Connect() is given the role through G(), so the value read from the file has to be
        // copied there first.
        G().dbUser = ReadDbUser();
        {
            TFrmLogin login;
            QVERIFY(login.Connect());
        }
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT CAST(CURRENT_USER AS VARCHAR(63)) AS U"));
        q.Open();
        QCOMPARE(q.AsString(QStringLiteral("U")), TestDb::AppUser());
    }

    // An unknown data source is a wrong setting, so SOURCE and PASS are both cleared, although the
    // message is the general one for a database failure and not the one about refused credentials.
    void connectFailureForgetsDataSource()
    {
        MessageRecorder rec;
        QDir().mkpath(AppDataFolder());
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), QStringLiteral("NoSuchSource")));
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), QStringLiteral("x")));
        dmMAIN->Disconnect();
        G().dbSource = QStringLiteral("NoSuchSource");
        {
            TFrmLogin login;
            login.show();
            QTRY_VERIFY(!login.isVisible());
            QCOMPARE(login.result(), int(QDialog::Rejected));
            QVERIFY(login.ConnectFailed());
        }
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("データベースに障害が発生しました。")});
        // Starts with a text that is not empty, so an empty result can only come from the read.
        QString v = QStringLiteral("x");
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), v));
        QCOMPARE(v, QString());
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QCOMPARE(v, QString());
        G().dbSource = TestDb::Dsn();
        TestDb::ConnectClient();
    }

    void plainStoredDbPasswordIsProtectedAfterConnect()
    {
        QDir().mkpath(AppDataFolder());
        // Writes through IniFile, so the file holds the password in clear, as the test needs
        // before connecting.
        QVERIFY(IniFile::write(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), TestDb::AppPassword()));
        TFrmLogin login;
        QVERIFY(login.Connect());
        QString raw;
        // Reads the raw text the same way, because the check is on what the file itself holds.
        // Turning it back must give the original password, or the next start could not connect.
        QVERIFY(IniFile::read(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), raw));
        QVERIFY(ProtectedText::isProtected(raw));
        QCOMPARE(ProtectedText::unprotect(raw), TestDb::AppPassword());
    }

    // In an ODBC connection string a semicolon ends an attribute and braces enclose a value. Most
    // rows carry a wrong password "x" plus a PWD attribute with the right one, so the connection
    // would succeed if the extra text were read as an attribute. The first row tries to switch the
    // database in the same way.
    void attributesCannotBeSmuggledIntoTheConnection_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        const QString user = TestDb::AppUser();
        const QString pass = TestDb::AppPassword();
        QTest::newRow("extra attribute in the source") << TestDb::Dsn() + QStringLiteral(";DATABASE=postgres") << user << pass;
        QTest::newRow("password closing the brace") << TestDb::Dsn() << user << QStringLiteral("x};PWD=") + pass;
        QTest::newRow("password adding an attribute") << TestDb::Dsn() << user << QStringLiteral("x;PWD=") + pass;
        QTest::newRow("user adding an attribute")
            << TestDb::Dsn() << user + QStringLiteral(";PWD=") + pass << QStringLiteral("x");
        QTest::newRow("user closing the brace") << TestDb::Dsn() << user + QStringLiteral("};PWD=") + pass << QStringLiteral("x");
    }
    void attributesCannotBeSmuggledIntoTheConnection()
    {
        QFETCH(QString, source);
        QFETCH(QString, user);
        QFETCH(QString, password);
        dmMAIN->Disconnect();
        // The call must fail with DbError and leave no connection behind; the text counts as part
        // of one value or is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, dmMAIN->Connect(source, user, password));
        QVERIFY(!dmMAIN->Connected());
        TestDb::ConnectClient();
        QVERIFY(dmMAIN->Connected());
    }

    void serverTimeIsTheServersClockInTheWorkstationZone()
    {
        const QDateTime server = GetServerTime();
        // Two minutes allow for clocks that differ a little, while a time zone mistake of one hour
        // would be off by 3600 seconds.
        QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);
        // A date written as yyyymmdd reads back as the same day even though
        // the server runs in another time zone.
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT TO_TIMESTAMP(:D, 'YYYYMMDD') AS D, TO_TIMESTAMP(:Z, 'YYYYMMDD') AS Z"));
        q.ParamDate(QStringLiteral("D"), QDate(2024, 3, 1));
        // An invalid QDate is bound as a null; it comes back as 1899-12-30, the date that stands
        // for "none" when read.
        q.ParamDate(QStringLiteral("Z"), QDate());
        q.Open();
        QCOMPARE(q.AsDate(QStringLiteral("D")), QDate(2024, 3, 1));
        QCOMPARE(q.AsDate(QStringLiteral("Z")), QDate(1899, 12, 30));
    }

    // A text counts as a refusal when the server rejects the role or its password. Failures that
    // may pass, or that concern the host or the database, do not count, since the stored
    // credentials may still be right.
    void credentialRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // The same opening stands before refusals and other failures alike, so only the part after
        // it can decide.
        const QString at = QStringLiteral("[unixODBC]connection to server at \"db\" (10.0.0.1), port 5432 failed: ");
        const QString atJa = QStringLiteral("[unixODBC]\"db\"(10.0.0.1)、ポート5432のサーバーへの接続に失敗しました: ");
        QTest::newRow("wrong password") << at + QStringLiteral("FATAL:  password authentication failed for user \"koru_app\"")
                                        << true;
        QTest::newRow("no pg_hba.conf line") << at
                + QStringLiteral(
                    "FATAL:  no pg_hba.conf entry for host \"10.0.0.2\", user \"x\", database \"koru\", no encryption")
                                             << true;
        QTest::newRow("role may not log in")
            << at + QStringLiteral("FATAL:  role \"koru_app\" is not permitted to log in") << true;
        // This ends in the same words as the missing database further down, so the test has to
        // look at what does not exist, not just at "does not exist". The Japanese rows make the
        // same distinction.
        QTest::newRow("role does not exist") << at + QStringLiteral("FATAL:  role \"x\" does not exist") << true;
        // This text comes from the client library and has no FATAL in it, so that word cannot be a
        // condition.
        QTest::newRow("no password given") << at + QStringLiteral("fe_sendauth: no password supplied") << true;
        QTest::newRow("wrong password, Japanese server")
            << atJa + QStringLiteral("FATAL:  ユーザー\"koru_app\"のパスワード認証に失敗しました") << true;
        QTest::newRow("role does not exist, Japanese server")
            << atJa + QStringLiteral("FATAL:  ロール\"x\"は存在しません") << true;
        QTest::newRow("server down") << at
                + QStringLiteral("Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?")
                                     << false;
        // This one and the next are FATAL too, yet both pass with time, so FATAL alone must not
        // count as a refusal.
        QTest::newRow("server starting") << at + QStringLiteral("FATAL:  the database system is starting up") << false;
        QTest::newRow("too many clients") << at + QStringLiteral("FATAL:  sorry, too many clients already") << false;
        QTest::newRow("database does not exist") << at + QStringLiteral("FATAL:  database \"koru\" does not exist") << false;
        QTest::newRow("database does not exist, Japanese server")
            << atJa + QStringLiteral("FATAL:  データベース\"koru\"は存在しません") << false;
        QTest::newRow("host unknown") << QStringLiteral(
            "[unixODBC]could not translate host name \"db\" to address: Name or service not known")
                                      << false;
    }
    void credentialRefusals()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QCOMPARE(IsCredentialRefusal(text), refused);
    }

    // 25 characters against a limit of 24 raise the error when the value is bound, before any
    // statement runs, instead of being cut short without notice.
    void overlongParameterIsAnError()
    {
        TKoruQuery q;
        QVERIFY_THROWS_EXCEPTION(DbError, q.ParamStr(QStringLiteral("USERID"), QString(25, QLatin1Char('a')), 24));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
