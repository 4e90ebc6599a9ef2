// Connecting and logging in against a real database.
#include "CommonU.h"
#include "DbError.h"
#include "FrmLoginU.h"
#include "IniFile.h"
#include "KoruQuery.h"
#include "PasswordHash.h"
#include "ProtectedText.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QDir>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QPushButton>
#include <QtTest>

namespace {
void insertUser(const QString& id, const QString& storedPass, const QString& fromExpr, const QString& toExpr)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"PASSW\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\","));
    q.Add(QStringLiteral(" \"KOK\", \"MNTFLG\", \"YSTRDTE\", \"YENDDTE\")"));
    q.Add(QStringLiteral("VALUES (:USERID, :PASSW, :USERNM, 1, 1, 0, 1, 0, %1, %2)").arg(fromExpr, toExpr));
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.ParamStr(QStringLiteral("PASSW"), storedPass, 128);
    q.ParamStr(QStringLiteral("USERNM"), QStringLiteral("利用者") + id, 64);
    q.ExecSQL();
}
const QString kToday = QStringLiteral("CURRENT_DATE");
const QString kWide = QStringLiteral("TO_TIMESTAMP('20000101','YYYYMMDD')");
const QString kWideEnd = QStringLiteral("TO_TIMESTAMP('20991231','YYYYMMDD')");
}

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        G().dbSource = TestDb::Dsn();
        G().dbPass = TestDb::Password();
    }

    void init()
    {
        // Hashing is slow by design; one hash serves every fixture user.
        static const QString pw = PasswordHash::hash(QStringLiteral("pw"));
        TestDb::Truncate({QStringLiteral("M_USER")});
        G().login = LoginState();
        insertUser(QStringLiteral("hashed"), pw, kWide, kWideEnd);
        insertUser(QStringLiteral("plain"), QStringLiteral(" pw "), kWide, kWideEnd);
        insertUser(QStringLiteral("endstoday"), pw, kWide, kToday);
        insertUser(QStringLiteral("ended"), pw, kWide, QStringLiteral("CURRENT_DATE - 1"));
        insertUser(QStringLiteral("future"), pw, QStringLiteral("CURRENT_DATE + 1"), kWideEnd);
        insertUser(QStringLiteral("noend"), pw, kWide, QStringLiteral("NULL"));
    }

    void decisions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("loggedIn");
        const QString wrong = QStringLiteral("パスワードが違います。");
        const QDate today = QDate::currentDate();
        auto period = [](const QDate& f, const QDate& t) {
            return QStringLiteral("本ユーザーは有効期間%1～%2のためログインできません。")
                .arg(f.toString(QStringLiteral("yyyy/MM/dd")), t.toString(QStringLiteral("yyyy/MM/dd")));
        };
        QTest::newRow("hashed") << "hashed" << "pw" << QStringList{} << true;
        QTest::newRow("trimmed id and password") << "  hashed " << " pw " << QStringList{} << true;
        QTest::newRow("plain stored value") << "plain" << "pw" << QStringList{} << true;
        QTest::newRow("wrong password") << "hashed" << "PW" << QStringList{wrong} << false;
        QTest::newRow("unknown user") << "nobody" << "pw" << QStringList{QStringLiteral("未登録ユーザーです。")} << false;
        QTest::newRow("period ends today") << "endstoday" << "pw" << QStringList{} << true;
        QTest::newRow("period ended") << "ended" << "pw"
                                      << QStringList{period(QDate(2000, 1, 1), today.addDays(-1))} << false;
        QTest::newRow("period not begun, wrong password")
            << "future" << "x" << QStringList{period(today.addDays(1), QDate(2099, 12, 31)), wrong} << false;
        QTest::newRow("no end date") << "noend" << "pw"
                                     << QStringList{period(QDate(2000, 1, 1), QDate(1899, 12, 30))} << false;
    }
    void decisions()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QStringList, messages);
        QFETCH(bool, loggedIn);
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QTest::keyClicks(login.edtUser, user);
        QTest::keyClicks(login.edtPass, pass);
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        QCOMPARE(login.result() == QDialog::Accepted, loggedIn);
        if (loggedIn) {
            QCOMPARE(G().login.userId, user.trimmed());
            QCOMPARE(G().login.userName, QStringLiteral("利用者") + user.trimmed());
            QVERIFY(G().login.wok && !G().login.sok && G().login.kok && !G().login.mntflg);
            QString last;
            QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("USER"), last));
            QCOMPARE(last, user.trimmed());
            // Whatever was stored, a successful login leaves only the hash.
            const QString stored = TestDb::Scalar(
                QStringLiteral("SELECT \"PASSW\" FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = '%1'").arg(user.trimmed())).toString();
            QVERIFY(PasswordHash::isHash(stored));
            QVERIFY(PasswordHash::matches(stored, QStringLiteral("pw")));
        } else {
            QVERIFY(login.isVisible());
        }
    }

    void keyboardOnlyLogin()
    {
        MessageRecorder rec;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QCOMPARE(QApplication::focusWidget(), login.edtUser);
        QTest::keyClicks(login.edtUser, QStringLiteral("hashed"));
        QTest::keyClick(login.edtUser, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login.edtPass);
        QTest::keyClicks(login.edtPass, QStringLiteral("pw"));
        QTest::keyClick(login.edtPass, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login.Button1);
        QTest::keyClick(login.Button1, Qt::Key_Return);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(rec.messages.isEmpty());
    }

    void fieldsTakeTenCharacters()
    {
        TFrmLogin login;
        QCOMPARE(login.edtUser->maxLength(), 10);
        QCOMPARE(login.edtPass->maxLength(), 10);
        QTest::keyClicks(login.edtPass, QStringLiteral("abc"));
        QCOMPARE(login.edtPass->displayText(), QStringLiteral("***"));
    }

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
        dmMAIN->Disconnect();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(login.Button1, Qt::LeftButton);
        dmMAIN->Connect(TestDb::Dsn(), TestDb::Password());
        QCOMPARE(rec.messages.size(), 3);
        QCOMPARE(rec.messages.last().first, Msg::Kind::Error);
        QVERIFY(login.isVisible());
        // Once the database answers again the same window logs the user in.
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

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
        QString v = QStringLiteral("x");
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), v));
        QCOMPARE(v, QString());
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QCOMPARE(v, QString());
        G().dbSource = TestDb::Dsn();
        dmMAIN->Connect(TestDb::Dsn(), TestDb::Password());
    }

    void plainStoredDbPasswordIsProtectedAfterConnect()
    {
        QDir().mkpath(AppDataFolder());
        QVERIFY(IniFile::write(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), TestDb::Password()));
        TFrmLogin login;
        QVERIFY(login.Connect());
        QString raw;
        QVERIFY(IniFile::read(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), raw));
        QVERIFY(ProtectedText::isProtected(raw));
        QCOMPARE(ProtectedText::unprotect(raw), TestDb::Password());
    }

    void attributesCannotBeSmuggledIntoTheConnection_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("password");
        QTest::newRow("extra attribute in the source") << TestDb::Dsn() + QStringLiteral(";DATABASE=postgres")
                                                       << TestDb::Password();
        QTest::newRow("password closing the brace") << TestDb::Dsn()
                                                   << QStringLiteral("x};PWD=") + TestDb::Password();
        QTest::newRow("password adding an attribute") << TestDb::Dsn()
                                                     << QStringLiteral("x;PWD=") + TestDb::Password();
    }
    void attributesCannotBeSmuggledIntoTheConnection()
    {
        QFETCH(QString, source);
        QFETCH(QString, password);
        dmMAIN->Disconnect();
        QVERIFY_THROWS_EXCEPTION(DbError, dmMAIN->Connect(source, password));
        QVERIFY(!dmMAIN->Connected());
        dmMAIN->Connect(TestDb::Dsn(), TestDb::Password());
        QVERIFY(dmMAIN->Connected());
    }

    void serverTimeIsTheServersClockInTheWorkstationZone()
    {
        const QDateTime server = GetServerTime();
        QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);
        // A date written as yyyymmdd reads back as the same day even though
        // the server runs in another time zone.
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT TO_TIMESTAMP(:D, 'YYYYMMDD') AS D, TO_TIMESTAMP(:Z, 'YYYYMMDD') AS Z"));
        q.ParamDate(QStringLiteral("D"), QDate(2024, 3, 1));
        q.ParamDate(QStringLiteral("Z"), QDate());
        q.Open();
        QCOMPARE(q.AsDate(QStringLiteral("D")), QDate(2024, 3, 1));
        QCOMPARE(q.AsDate(QStringLiteral("Z")), QDate(1899, 12, 30));
    }

    void overlongParameterIsAnError()
    {
        TKoruQuery q;
        QVERIFY_THROWS_EXCEPTION(DbError, q.ParamStr(QStringLiteral("USERID"), QString(25, QLatin1Char('a')), 24));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
