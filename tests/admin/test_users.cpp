// The user window against a real database: saving with its checks and
// invariants, passwords, validity dates, deleting, looking up and the CSV.
#include "CommonU.h"
#include "FrmLoginU.h"
#include "FrmMntUserU.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "PasswordHash.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// A fixture user; validity 2000/01/01 to 2099/12/31, created 2024/04/01 by "setup".
void addUser(const QString& id, bool mnt, int jtyp = 0, const QString& pass = QStringLiteral("old"))
{
    // The password is stored exactly as given, so the default "old" is plain text and not a hash.
    // The marker %1 occurs three times and is replaced at each place: "doc" gives the ID doc, the
    // kana かなdoc and the name 名前doc. UPDDTM is left out, and several tests read its being null as
    // "not written since".
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"PASSW\", \"USERKANA\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\","
        " \"KOK\", \"MNTFLG\", \"COMM\", \"YSTRDTE\", \"YENDDTE\", \"INSDTM\", \"INSUSERID\")"
        " VALUES ('%1', '%2', 'かな%1', '名前%1', %3, 1, 0, 1, %4, 'c', TO_TIMESTAMP('20000101','YYYYMMDD'),"
        " TO_TIMESTAMP('20991231','YYYYMMDD'), TO_TIMESTAMP('20240401','YYYYMMDD'), 'setup')")
                     .arg(id, pass)
                     .arg(jtyp)
                     .arg(mnt ? 1 : 0));
}

// The expression is raw SQL, so callers can pass a column, a TO_CHAR call or COUNT(*). For a user
// that doesn't exist, COUNT(*) gives 0, whereas a plain expression finds no row and its text is
// expected to be empty.
QVariant column(const QString& id, const QString& expr)
{
    return TestDb::Scalar(QStringLiteral("SELECT %1 FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = '%2'").arg(expr, id));
}

// Leaves edtID for the next control, as the user's Tab does.
void typeId(TFrmMntUser& w, const QString& id)
{
    // The field must hold the focus before keys are sent, because the look-up is triggered by
    // leaving it. The callers fill the other fields only after this helper, since the look-up
    // overwrites the editor.
    w.edtID->setFocus();
    QTRY_VERIFY(w.edtID->hasFocus());
    w.edtID->clear();
    QTest::keyClicks(w.edtID, id);
    QTest::keyClick(w.edtID, Qt::Key_Tab);
    QVERIFY(!w.edtID->hasFocus());
}

void openWindow(TFrmMntUser& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
}

class TestUsers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The login window is run by two of the tests, so the program-wide settings are pointed at
        // the test database here. This is done once for the class and init() does not repeat it.
        TestDb::Init();
        G().dbSource = TestDb::Dsn();
        G().dbPass = TestDb::Password();
    }

    void init()
    {
        TestDb::Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"TEST_FAIL\" ON \"KORU\".\"M_USER\""));
        TestDb::Truncate({QStringLiteral("M_USER"), QStringLiteral("D_TAIYOU")});
        // Both users and their difference matter to the tests below: "admin" is the one
        // maintenance user, so taking away its flag must be refused, and the row counts of 2 and 1
        // start from these two.
        addUser(QStringLiteral("admin"), true);
        addUser(QStringLiteral("doc"), false);
        TestDb::LoginAs(QStringLiteral("admin"));
    }

    void opensSortedWithTheFirstUserShown()
    {
        TFrmMntUser w;
        openWindow(w);
        QCOMPARE(w.dbgMei->RowCount(), 2);
        QCOMPARE(w.dbgMei->FOldField(), QStringLiteral("USERID"));
        QCOMPARE(w.edtID->text(), QStringLiteral("admin"));
        QCOMPARE(w.edtName->text(), QStringLiteral("名前admin"));
        QVERIFY(w.cbMntFlg->isChecked() && w.cbWOK->isChecked() && !w.cbSOK->isChecked());
        QCOMPARE(w.dtpYEndDte->Date(), QDate(2099, 12, 31));
        QVERIFY(w.edtPass->text().isEmpty());
        QVERIFY(w.edtID->hasFocus());
        // The password column must not even be loaded into the grid's rows. The empty password box
        // above fits this: the window has no stored value to show, and an empty box on a stored
        // user means that the password is kept.
        QVERIFY(!w.dbgMei->RowSet().fields.contains(QStringLiteral("PASSW")));
    }

    void newUserIsStoredWithAHashThatLogsIn()
    {
        MessageRecorder rec;
        {
            TFrmMntUser w;
            openWindow(w);
            // Blanks are typed around both the ID and the password. The user must be stored as
            // "nurse" without them, and the login further down, which enters "s3cret" without
            // blanks, succeeds only if the password was trimmed before it was hashed.
            typeId(w, QStringLiteral(" nurse "));
            QTest::keyClicks(w.edtPass, QStringLiteral(" s3cret "));
            w.edtKana->setText(QStringLiteral("かんごし"));
            w.edtName->setText(QStringLiteral("看護師"));
            // The third entry of the list is stored as JTYP 9, as checked below. The list position
            // is thus not the stored value, and reordering the entries needs the mapping to
            // follow.
            w.cmbJTYP->setCurrentIndex(2);
            w.cbSOK->setChecked(true);
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("更新します。\r\nよろしいですか？")});
            // The new user must be found in the list the window already shows, so the list has to
            // be read again after the save.
            QVERIFY(w.dbgMei->Locate(QStringLiteral("USERID"), QStringLiteral("nurse")));
            QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("USERID")).toString(), QStringLiteral("nurse"));
            QVERIFY(w.edtID->hasFocus());
        }
        const QString stored = column(QStringLiteral("nurse"), QStringLiteral("\"PASSW\"")).toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        QCOMPARE(column(QStringLiteral("nurse"), QStringLiteral("\"JTYP\"")).toInt(), 9);
        // Two flags are read with one query: SOK ticked and WOK not gives 1 * 10 + 0 = 10. A swap
        // of the two would give 1, and both ticked 11.
        QCOMPARE(column(QStringLiteral("nurse"), QStringLiteral("\"SOK\" * 10 + \"WOK\"")).toInt(), 10);
        QCOMPARE(column(QStringLiteral("nurse"), QStringLiteral("\"INSUSERID\"")).toString(), QStringLiteral("admin"));
        // A new user has a creator but no updater. The tests that look for an unwanted write rely
        // on the update columns staying null until a stored user is really changed.
        QVERIFY(column(QStringLiteral("nurse"), QStringLiteral("\"UPDUSERID\"")).isNull());
        // The expected day comes from the server, as a test machine with another clock or time
        // zone could be on a different date.
        QCOMPARE(column(QStringLiteral("nurse"), QStringLiteral("TO_CHAR(\"PASSCDTE\", 'YYYYMMDD')")).toString(),
            ServerToday().toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(column(QStringLiteral("nurse"), QStringLiteral("TO_CHAR(\"YSTRDTE\", 'YYYYMMDD')")).toString(),
            QStringLiteral("20000101"));

        // The password typed with blanks around it logs in as the login trims it.
        rec.clear();
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.edtUser->setText(QStringLiteral("nurse"));
        login.edtPass->setText(QStringLiteral("s3cret"));
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList());
        // The dialog is shown and not executed, so the test continues after the click and reads
        // result(). Accepted together with an empty message list means the hash matched.
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    // ID and password take no more than the login does: what is typed beyond
    // that is not taken, and the user saved logs in with the same keys typed.
    void idAndPasswordAsLongAsTheLoginTakes()
    {
        const QString typedId = QStringLiteral("abcdefghijkl");
        const QString typedPass = QStringLiteral("123456789012");
        MessageRecorder rec;
        {
            TFrmMntUser w;
            openWindow(w);
            typeId(w, typedId);
            // Real key presses are sent so that the field's own length limit applies. Of the 12
            // characters, the first 10 are kept: "abcdefghij" and "1234567890".
            QTest::keyClicks(w.edtPass, typedPass);
            QCOMPARE(w.edtID->text(), typedId.left(10));
            QCOMPARE(w.edtPass->text(), typedPass.left(10));
            w.edtName->setText(QStringLiteral("長い人"));
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        }
        QCOMPARE(column(typedId.left(10), QStringLiteral("\"USERNM\"")).toString(), QStringLiteral("長い人"));

        rec.clear();
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // The login gets the full 12 characters again. It succeeds only while both windows cut at
        // the same length; if one of them took more, the ID or the hashed password would differ.
        QTest::keyClicks(login.edtUser, typedId);
        QTest::keyClicks(login.edtPass, typedPass);
        QTest::mouseClick(login.Button1, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    void refusedSaves_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("untickMaintenance");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no id") << ""
                               << "pw"
                               << "名" << false << QStringLiteral("ユーザーＩＤが未入力です。") << "edtID";
        // An ID without a row means a new user, and a new user needs a password. Three blanks
        // count as none. In the next row the password is empty too, but "doc" is stored, so the
        // check passes on to the blank name.
        QTest::newRow("new user without password") << "newbie"
                                                   << "   "
                                                   << "名" << false << QStringLiteral("パスワードが未入力です。") << "edtPass";
        QTest::newRow("no name") << "doc"
                                 << ""
                                 << " " << false << QStringLiteral("ユーザー名が未入力です。") << "edtName";
        // "admin" is the only user with the flag, so unticking it would leave nobody able to
        // maintain. The fault lies in no input field, so the focus column is empty.
        QTest::newRow("only maintenance user loses the flag")
            << "admin"
            << ""
            << "管理者" << true
            << QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。メンテナンス可能にしてください。") << "";
    }
    void refusedSaves()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(bool, untickMaintenance);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MessageRecorder rec;
        TFrmMntUser w;
        openWindow(w);
        typeId(w, id);
        w.edtPass->setText(password);
        w.edtName->setText(name);
        if (untickMaintenance)
            w.cbMntFlg->setChecked(false);
        // A mouse click may move the focus to the button or leave it where it was, depending on
        // the platform's focus rules. Both are accepted when the row names no field, and the test
        // insists just that the window did not send the focus elsewhere.
        QWidget* before = QApplication::focusWidget();
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{message});
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        else
            QVERIFY(QApplication::focusWidget() == before || QApplication::focusWidget() == w.bbtnInsert);
        // Two counts are needed: no row with UPDDTM rules out an update, and a total of 2 rules
        // out an insert. The single message above also shows that the checks come before the
        // question.
        QCOMPARE(
            TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"M_USER\" WHERE \"UPDDTM\" IS NOT NULL")).toInt(), 0);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"M_USER\"")).toInt(), 2);
    }

    void maintenanceFlagMovesWhenAnotherUserHasIt()
    {
        MessageRecorder rec;
        TFrmMntUser w;
        openWindow(w);
        // The order matters. "doc" receives the flag first, so one maintenance user remains when
        // "admin" gives it up; the other way round the first save would be refused, as
        // refusedSaves() shows. Two messages in total mean one question per save and no refusal.
        typeId(w, QStringLiteral("doc"));
        w.cbMntFlg->setChecked(true);
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        typeId(w, QStringLiteral("admin"));
        w.cbMntFlg->setChecked(false);
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts().size(), 2);
        QCOMPARE(column(QStringLiteral("admin"), QStringLiteral("\"MNTFLG\"")).toInt(), 0);
        QCOMPARE(column(QStringLiteral("doc"), QStringLiteral("\"MNTFLG\"")).toInt(), 1);
    }

    void storedUserSaves_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("validity start") << "from" << true;
        QTest::newRow("validity end") << "to" << true;
        QTest::newRow("kana") << "kana" << true;
        QTest::newRow("password") << "password" << true;
        // Two blanks in the password box are treated like an empty box. The save then finds
        // nothing changed and must not write, where a real password in the same box must.
        QTest::newRow("blank password is no password") << "blank password" << false;
    }
    void storedUserSaves()
    {
        QFETCH(QString, change);
        QFETCH(bool, saved);
        const QString oldPass = column(QStringLiteral("doc"), QStringLiteral("\"PASSW\"")).toString();
        MessageRecorder rec;
        TFrmMntUser w;
        openWindow(w);
        // The editor is filled from the stored user first, and a single field is then altered.
        // Whatever ends up different in the database can be traced to that one field.
        typeId(w, QStringLiteral("doc"));
        QCOMPARE(w.edtName->text(), QStringLiteral("名前doc"));
        if (change == QLatin1String("from"))
            w.dtpYStrDte->SetDate(QDate(2024, 4, 1));
        else if (change == QLatin1String("to"))
            w.dtpYEndDte->SetDate(QDate(2025, 3, 31));
        else if (change == QLatin1String("kana"))
            w.edtKana->setText(QStringLiteral("いしゃ"));
        else if (change == QLatin1String("password"))
            w.edtPass->setText(QStringLiteral("newpw"));
        else if (change == QLatin1String("blank password"))
            w.edtPass->setText(QStringLiteral("  "));
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        // The question is asked either way; an unchanged user is not written.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("更新します。\r\nよろしいですか？")});
        QCOMPARE(!column(QStringLiteral("doc"), QStringLiteral("\"UPDDTM\"")).isNull(), saved);
        if (saved)
            QCOMPARE(column(QStringLiteral("doc"), QStringLiteral("\"UPDUSERID\"")).toString(), QStringLiteral("admin"));
        const QString pass = column(QStringLiteral("doc"), QStringLiteral("\"PASSW\"")).toString();
        // The fixture's password is plain text, so comparing it with the old value also shows that
        // saving another field does not hash or otherwise touch it. Hashing happens only when a
        // new password is entered.
        if (change == QLatin1String("password"))
            QVERIFY(PasswordHash::isHash(pass) && PasswordHash::matches(pass, QStringLiteral("newpw")));
        else
            QCOMPARE(pass, oldPass);
        // Dates are stored as the day picked, whatever the server's zone.
        QCOMPARE(column(QStringLiteral("doc"), QStringLiteral("TO_CHAR(\"YSTRDTE\", 'YYYYMMDD')")).toString(),
            change == QLatin1String("from") ? QStringLiteral("20240401") : QStringLiteral("20000101"));
        QCOMPARE(column(QStringLiteral("doc"), QStringLiteral("TO_CHAR(\"YENDDTE\", 'YYYYMMDD')")).toString(),
            change == QLatin1String("to") ? QStringLiteral("20250331") : QStringLiteral("20991231"));
    }

    // Another administrator works on the users while this window asks its
    // question. A save or delete writes only onto the user as the window
    // showed it, and at least one maintenance user is checked in the
    // transaction that writes.
    void twoAdministrators_data()
    {
        QTest::addColumn<QString>("action"); // "comment", "unflag" (saves) or "delete"
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        // For an untouched fixture user such as "doc" this reads 1|0|c, and for a maintenance user
        // 1|1|c. A refused action must leave exactly what the other administrator stored, so the
        // first row expects 0|0|c: KOK revoked and the comment not overwritten.
        QTest::addColumn<QString>("state"); // the user's KOK|MNTFLG|COMM afterwards, empty when gone
        const QString changed = QStringLiteral("他の端末でユーザー情報が変更されたため、%1に失敗しました。\r\n"
                                               "表示し直した内容を確認してから操作してください。");
        QTest::newRow("revoked 完成確認 stays revoked") << "comment"
                                                        << "doc"
                                                        << "UPDATE \"KORU\".\"M_USER\" SET \"KOK\" = 0 WHERE \"USERID\" = 'doc'"
                                                        << changed.arg(QStringLiteral("更新")) << "0|0|c";
        QTest::newRow("deleted meanwhile") << "comment"
                                           << "doc"
                                           << "DELETE FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = 'doc'"
                                           << changed.arg(QStringLiteral("更新")) << "";
        // When the question comes up, "boss" still has the flag, so a check made before it would
        // let "admin" be unflagged. By the time of the answer "boss" has lost it. The check has to
        // run again after the answer, or no maintenance user would be left.
        QTest::newRow("unflagged while the other loses it")
            << "unflag"
            << "admin"
            << "UPDATE \"KORU\".\"M_USER\" SET \"MNTFLG\" = 0 WHERE \"USERID\" = 'boss'"
            << QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。メンテナンス可能にしてください。") << "1|1|c";
        QTest::newRow("deleted after a change") << "delete"
                                                << "doc"
                                                << "UPDATE \"KORU\".\"M_USER\" SET \"COMM\" = 'x' WHERE \"USERID\" = 'doc'"
                                                << changed.arg(QStringLiteral("削除")) << "1|0|x";
        // The same race for a delete: "admin" loses its flag while the question about "boss" is
        // open, which makes "boss" the last one. The message is the one for the last maintenance
        // user and not the one about a changed user, since "boss" itself was not altered.
        QTest::newRow("deleted while the other loses the flag")
            << "delete"
            << "boss"
            << "UPDATE \"KORU\".\"M_USER\" SET \"MNTFLG\" = 0 WHERE \"USERID\" = 'admin'"
            << QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。削除できません。") << "1|1|c";
        // This row is the control: without it, a window that refused each save would pass the
        // others. The expected state is the fixture's 1|0 with the new comment.
        QTest::newRow("saved when nothing interferes") << "comment"
                                                       << "doc"
                                                       << ""
                                                       << ""
                                                       << "1|0|新しい";
    }
    void twoAdministrators()
    {
        QFETCH(QString, action);
        QFETCH(QString, user);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        QFETCH(QString, state);
        // A second maintenance user is required here, because with "admin" alone the unflagging
        // would be refused before the question and the gap between question and write would not be
        // tested.
        addUser(QStringLiteral("boss"), true);
        OtherWorkstation other;
        MessageRecorder rec;
        // The hook runs while the question is open, after the window has read the user and before
        // it writes. That is the moment at which the other administrator's change has to be
        // noticed.
        rec.whileAsking = [&] {
            if (!meanwhile.isEmpty())
                other.Exec(meanwhile);
        };
        TFrmMntUser w;
        openWindow(w);
        if (action == QLatin1String("delete")) {
            QVERIFY(w.dbgMei->Locate(QStringLiteral("USERID"), user));
            QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        } else {
            typeId(w, user);
            if (action == QLatin1String("unflag"))
                w.cbMntFlg->setChecked(false);
            else
                w.edtComm->setText(QStringLiteral("新しい"));
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        }
        // The first message is the question itself, so the comparison starts at the second. An
        // undisturbed save must leave nothing there.
        QCOMPARE(rec.texts().mid(1), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(column(user, QStringLiteral("CONCAT_WS('|', \"KOK\", \"MNTFLG\", \"COMM\")")).toString(), state);
        // A refusal happens inside the writing transaction, so it has to be rolled back. Left
        // open, it would keep its locks and carry later statements of the same connection with it.
        QVERIFY(!dmMAIN->inTransaction());
        if (action != QLatin1String("delete") && !state.isEmpty()) {
            // The window shows what is stored now.
            QCOMPARE(w.cbKOK->isChecked(), state.startsWith(u'1'));
            // Field 2 counts from 0 and runs to the end of the text, so "0|0|c" gives "c". For the
            // refused comment this means the typed 新しい is replaced by what is stored, unlike a
            // database failure, which keeps the input.
            QCOMPARE(w.edtComm->text(), state.section(u'|', 2));
        }
    }

    void answeringNoSavesNothing()
    {
        MessageRecorder rec;
        rec.answers = {false};
        TFrmMntUser w;
        openWindow(w);
        typeId(w, QStringLiteral("doc"));
        // A field is changed before the question is declined. With nothing changed the user would
        // not be written anyway, and the test would prove nothing about the answer.
        w.edtKana->setText(QStringLiteral("x"));
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QVERIFY(column(QStringLiteral("doc"), QStringLiteral("\"UPDDTM\"")).isNull());
    }

    void failuresRollBackAndKeepTheInput()
    {
        // A trigger stands in for any database failure while saving or deleting.
        TestDb::Exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION \"KORU\".\"TEST_FAIL\"() RETURNS trigger AS $$ BEGIN"
            " IF TG_OP = 'DELETE' THEN RAISE EXCEPTION 'no delete'; END IF;"
            " IF NEW.\"USERNM\" = 'boom' THEN RAISE EXCEPTION 'boom'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        TestDb::Exec(QStringLiteral("CREATE TRIGGER \"TEST_FAIL\" BEFORE INSERT OR UPDATE OR DELETE ON \"KORU\".\"M_USER\""
                                    " FOR EACH ROW EXECUTE FUNCTION \"KORU\".\"TEST_FAIL\"()"));
        MessageRecorder rec;
        {
            TFrmMntUser w;
            openWindow(w);
            typeId(w, QStringLiteral("doc"));
            w.edtName->setText(QStringLiteral("boom"));
            w.edtPass->setText(QStringLiteral("pw"));
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            QCOMPARE(rec.texts(),
                (QStringList{QStringLiteral("更新します。\r\nよろしいですか？"), QStringLiteral("更新に失敗しました。")}));
            // The typed name and password must both survive the failure, so the user can correct
            // and save again. The transaction must be closed all the same.
            QCOMPARE(w.edtName->text(), QStringLiteral("boom"));
            QCOMPARE(w.edtPass->text(), QStringLiteral("pw"));
            QVERIFY(!dmMAIN->inTransaction());

            rec.clear();
            // The same failure for a user without a row, which takes the insert instead of the
            // update. The count for "newbie" at the end shows that nothing of it was stored.
            typeId(w, QStringLiteral("newbie"));
            w.edtPass->setText(QStringLiteral("pw"));
            w.edtName->setText(QStringLiteral("boom"));
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            QCOMPARE(rec.last(), QStringLiteral("更新に失敗しました。"));

            rec.clear();
            QVERIFY(w.dbgMei->Locate(QStringLiteral("USERID"), QStringLiteral("doc")));
            QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
            QCOMPARE(rec.last(), QStringLiteral("削除に失敗しました。"));
            QVERIFY(!dmMAIN->inTransaction());
        }
        // The trigger is removed before the final checks, because a failing one returns at once
        // and would skip this line. Name and password are both read back, as either could have
        // been written separately from the other.
        TestDb::Exec(QStringLiteral("DROP TRIGGER \"TEST_FAIL\" ON \"KORU\".\"M_USER\""));
        QCOMPARE(column(QStringLiteral("doc"), QStringLiteral("\"USERNM\"")).toString(), QStringLiteral("名前doc"));
        QCOMPARE(column(QStringLiteral("doc"), QStringLiteral("\"PASSW\"")).toString(), QStringLiteral("old"));
        QCOMPARE(column(QStringLiteral("newbie"), QStringLiteral("COUNT(*)")).toInt(), 0);
    }

    void lookUpOnLeavingTheId()
    {
        TFrmMntUser w;
        openWindow(w);
        typeId(w, QStringLiteral("doc"));
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("USERID")).toString(), QStringLiteral("doc"));
        QCOMPARE(w.edtKana->text(), QStringLiteral("かなdoc"));
        QVERIFY(!w.cbMntFlg->isChecked());
        // An unknown ID starts a new user from the defaults, keeping the ID.
        w.cbKOK->setChecked(true);
        // "doc" is in the editor at this point with its name, kana, comment and ticked boxes. The
        // empty fields below therefore show that the window resets them, so that a new user does
        // not inherit the rights of the one shown before.
        typeId(w, QStringLiteral("stranger"));
        QCOMPARE(w.edtID->text(), QStringLiteral("stranger"));
        QVERIFY(w.edtName->text().isEmpty() && w.edtKana->text().isEmpty() && w.edtComm->text().isEmpty());
        QCOMPARE(w.cmbJTYP->currentText(), QStringLiteral("医師"));
        QVERIFY(!w.cbWOK->isChecked() && !w.cbSOK->isChecked() && !w.cbKOK->isChecked() && !w.cbMntFlg->isChecked());
        QCOMPARE(w.dtpYStrDte->Date(), QDate(2000, 1, 1));
        QCOMPARE(w.dtpYEndDte->Date(), QDate(2099, 12, 31));
        // Back to the user the list stands on: the editor shows it again.
        typeId(w, QStringLiteral("doc"));
        QCOMPARE(w.edtName->text(), QStringLiteral("名前doc"));
        // A user stored after the list was read is found too.
        addUser(QStringLiteral("late"), false);
        typeId(w, QStringLiteral("late"));
        QCOMPARE(w.edtName->text(), QStringLiteral("名前late"));
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("USERID")).toString(), QStringLiteral("late"));
    }

    void deleting_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("summaryColumn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("unused user") << "doc"
                                     << "" << QStringLiteral("ユーザーＩＤ「doc」を削除します。\r\nよろしいですか？") << true;
        // A user counts as in use when a summary names it in one of its user columns. Two
        // different columns are tried, the updater and the third doctor, so a check that looks at
        // doctors alone would fail here.
        QTest::newRow("update user of an old version")
            << "doc"
            << "UPDUSERID" << QStringLiteral("既に使用されているユーザーは削除できません。") << false;
        QTest::newRow("third doctor") << "doc"
                                      << "TANDR3" << QStringLiteral("既に使用されているユーザーは削除できません。") << false;
        // "admin" is also the only maintenance user, so two refusals would fit. The expected text
        // fixes their order: the check for one's own login comes first.
        QTest::newRow("logged in") << "admin"
                                   << "" << QStringLiteral("自分自身（ログイン中）は削除できません。") << false;
    }
    void deleting()
    {
        QFETCH(QString, select);
        QFETCH(QString, summaryColumn);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        if (!summaryColumn.isEmpty())
            TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"%1\")"
                                        " VALUES (1, 1, 0, 1, '%2')")
                             .arg(summaryColumn, select));
        MessageRecorder rec;
        TFrmMntUser w;
        openWindow(w);
        QVERIFY(w.dbgMei->Locate(QStringLiteral("USERID"), select));
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        // One message is expected in each row: the question when the delete goes ahead, the
        // refusal when it does not. A refused user is thus not asked about first.
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(column(select, QStringLiteral("COUNT(*)")).toInt(), deleted ? 0 : 1);
        QCOMPARE(w.dbgMei->RowCount(), deleted ? 1 : 2);
    }

    void onlyMaintenanceUserIsNotDeleted()
    {
        addUser(QStringLiteral("boss"), false);
        // The login has to be someone else, since deleting "admin" while logged in as "admin"
        // stops at the refusal for one's own ID. "boss" is given no flag, which leaves "admin" as
        // the last maintenance user.
        TestDb::LoginAs(QStringLiteral("boss"));
        MessageRecorder rec;
        TFrmMntUser w;
        openWindow(w);
        QVERIFY(w.dbgMei->Locate(QStringLiteral("USERID"), QStringLiteral("admin")));
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。削除できません。")});
        QCOMPARE(column(QStringLiteral("admin"), QStringLiteral("COUNT(*)")).toInt(), 1);
    }

    void deletingFromAnEmptyList()
    {
        // init() has stored two users, so the table has to be emptied again before the window
        // reads it. The login stays in force although its row is gone.
        TestDb::Truncate({QStringLiteral("M_USER")});
        MessageRecorder rec;
        TFrmMntUser w;
        openWindow(w);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("ユーザーが存在しません。")});
    }

    void csvFile()
    {
        TestDb::Truncate({QStringLiteral("M_USER")});
        // A template for the time columns: each t.arg(...) is completed first and then passed in
        // as one finished value. The rows below have no column list, so their values must follow
        // the order of the table's columns.
        const QString t = QStringLiteral("TO_TIMESTAMP('%1','YYYYMMDDHH24MISS')");
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" VALUES ('admin', '%1', NULL, 'かんり', '管理者', 9, 1, 1, 1, 1,"
                           " 'say \"hi\"〜', %2, %3, %4, 'setup', %5, 'boss')")
                .arg(PasswordHash::hash(QStringLiteral("x")), t.arg(QStringLiteral("20000101000000")),
                    t.arg(QStringLiteral("20991231000000")), t.arg(QStringLiteral("20240401090000")),
                    t.arg(QStringLiteral("20240502233000"))));
        // The kana is one narrow letter and 32 wide ones, so 33 characters but 1 + 64 = 65 bytes
        // in Shift_JIS. A length counted in characters and one counted in bytes give different
        // results for this row.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" VALUES ('dc1', 'plain', NULL, 'a%1', '事務', 1, 0, 0, 0, 0,"
                                    " '', %2, %3, %4, 'admin', NULL, NULL)")
                         .arg(QString(32, QChar(0x3042)), t.arg(QStringLiteral("20240401000000")),
                             t.arg(QStringLiteral("20250331000000")), t.arg(QStringLiteral("20240401000000"))));
        // This row holds the values that are easy to mishandle: NULL in the names, flags and
        // comment, and an updater made of blanks. %3 is used twice, so it was created and updated
        // at the same moment.
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" VALUES ('odd', 'plain', NULL, NULL, NULL, 5, NULL, NULL, NULL, 0,"
                           " NULL, %1, %2, %3, 'admin', %3, '  ')")
                .arg(t.arg(QStringLiteral("20000101000000")), t.arg(QStringLiteral("20991231000000")),
                    t.arg(QStringLiteral("20240401120000"))));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        SaveDialogRecorder dialog(path);
        MessageRecorder rec;
        {
            TFrmMntUser w;
            openWindow(w);
            QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        }
        QCOMPARE(dialog.proposed, QStringLiteral("ユーザ情報CSV.csv"));
        QCOMPARE(dialog.filter, QStringLiteral("ユーザ情報CSV (*.csv)"));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("正常に出力しました。")});
        QFile got(path), expected(QFINDTESTDATA("data/users.csv"));
        QVERIFY(got.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
        // A byte comparison with the stored file covers the columns, the row order, the encoding
        // and the line ends at once. A deliberate change to the format needs data/users.csv to be
        // changed along with it.
        QCOMPARE(got.readAll(), expected.readAll());
    }

    void csvCancelledWritesNothing()
    {
        // An empty path stands for a cancelled dialog. The export must then end silently, with
        // neither the success message nor an error.
        FileDlg::SetSavePresenter([](const QString&, const QString&, const QString&) { return QString(); });
        MessageRecorder rec;
        {
            TFrmMntUser w;
            openWindow(w);
            QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        }
        // The presenter is shared by the whole program, so it is reset here. Otherwise later tests
        // would still get this answer.
        FileDlg::SetSavePresenter({});
        QCOMPARE(rec.texts(), QStringList());
    }

    void csvNamesCharactersOutsideTheCodePage()
    {
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_USER\" SET \"USERNM\" = '𠮷田' WHERE \"USERID\" = 'doc'"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        FileDlg::SetSavePresenter([&](const QString&, const QString&, const QString&) { return path; });
        MessageRecorder rec;
        {
            TFrmMntUser w;
            openWindow(w);
            QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        }
        FileDlg::SetSavePresenter({});
        // The character that could not be written is named first and the success message follows,
        // so the replacement does not stop the export.
        QCOMPARE(rec.texts(),
            (QStringList{
                QStringLiteral("CSVに出力できない文字を「?」に置き換えました。\r\n𠮷"), QStringLiteral("正常に出力しました。")}));
        QFile got(path);
        QVERIFY(got.open(QIODevice::ReadOnly));
        // The lost character lies outside the basic plane and takes two UTF-16 units, yet it must
        // become one question mark and not two. The bytes 93 63 are 田 in Shift_JIS, which shows
        // that the rest of the name is intact.
        QVERIFY(got.readAll().contains(QByteArray("\"?\x93\x63\"")));
    }
};

QTEST_MAIN(TestUsers)
#include "test_users.moc"
