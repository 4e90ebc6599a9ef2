// Patient registration with history, the search dialog, the history window
// and the CSV export, on real windows against a real database.
#include "CommonU.h"
#include "EraDate.h"
#include "FrmMainU.h"
#include "FrmMntKanjaU.h"
#include "FrmOutKanjaU.h"
#include "FrmReKanjaU.h"
#include "FrmSrcKanjaU.h"
#include "KoruWidgets.h"
#include "PatientFixtures.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace PatientFixture;

namespace {
// Drives the patient windows through their widgets and then compares three things: the message
// texts collected by MessageRecorder, the state of the widgets, and the rows left in M_KANJA. A
// version is current when ACTKBN is 1 and DELKBN is 0; saving a change or deleting switches ACTKBN
// off, and several tests check exactly these flags. The tables are emptied before each case, so a
// case inserts the rows it needs and can count the whole table. Handlers for modal dialogs and for
// the save dialog have to be registered before the click that opens the dialog, because that click
// returns after the dialog has closed.
const QString kQuestionSave = QStringLiteral("更新します。\r\nよろしいですか？");

// Types a new patient into the window.
void typePatient(TFrmMntKanja& w, qint64 id, const QString& name, const QDate& birth)
{
    // SetValue only fills the number box, so the load is called explicitly. It has to come before
    // the other fields are typed, because loading overwrites them with what is stored, or with
    // blanks for an unknown number.
    w.nedtID->SetValue(id);
    w.LoadPatient(id);
    w.edtName->setText(name);
    // An invalid date leaves the birth date unticked, which is how a caller asks for a patient
    // without one.
    w.pdeBirth->SetChecked(birth.isValid());
    if (birth.isValid())
        w.pdeBirth->SetDate(birth);
}

// Goes through the button and not through SavePatient, so that the input checks and the
// confirmation question run too.
void save(TFrmMntKanja& w) { QTest::mouseClick(w.bbtnInsert, Qt::LeftButton); }
}

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the table
// for the slot of the same name, which then runs once for each row and reads its values with
// QFETCH.
class TestPatient : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The login name matters later: the tests look for 'u1' in
    // INSUSERID and UPDUSERID.
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("u1"));
        G().pavoLink = false;
    }

    // Qt Test calls this before each test function and again before each data row. Without it,
    // counts over the condition TRUE would include rows of earlier cases.
    void init() { TestDb::Truncate({QStringLiteral("M_KANJA"), QStringLiteral("D_TAIYOU")}); }

    // In a row where a check fails, the expected message is the complaint alone, so the
    // confirmation must not be asked. Where the checks pass, the question itself is the expected
    // message.
    void checkInput_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("birthGiven");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("storedName"); // empty: nothing stored
        QTest::newRow("no number") << qint64(0) << "山田" << true << true << "患者番号が未入力です。"
                                   << "nedtID"
                                   << "";
        // Two spaces and a tab count as an empty name.
        QTest::newRow("blank name") << qint64(5) << "  \t" << true << true << "氏名が未入力です。"
                                    << "edtName"
                                    << "";
        QTest::newRow("no birth date") << qint64(5) << "山田" << false << true << "生年月日が未入力です。"
                                       << "pdeBirth"
                                       << "";
        // Declining the question stores nothing and puts the focus back on the number, the same
        // place as after a successful save.
        QTest::newRow("answered no") << qint64(5) << "山田" << true << false << kQuestionSave << "nedtID"
                                     << "";
        // Typed are a half-width blank, the name, a full-width blank and a half-width blank. Only
        // the last one is dropped: the leading blank and the full-width blank are part of the
        // stored name.
        QTest::newRow("leading blank kept") << qint64(5) << " 山田　 " << true << true << kQuestionSave << "nedtID"
                                            << " 山田　";
    }
    void checkInput()
    {
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(bool, birthGiven);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, storedName);
        MessageRecorder rec;
        // The answer is used when the confirmation comes up; rows stopped by an input check never
        // reach it.
        rec.answers = {answer};
        TFrmMntKanja w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        typePatient(w, id, name, birthGiven ? QDate(1950, 3, 5) : QDate());
        save(w);
        QCOMPARE(rec.texts(), QStringList{message});
        QWidget* f = w.focusWidget();
        QVERIFY(f);
        // A composite field may hand the focus to an inner editor, so a focus widget whose parent
        // has the expected name is accepted as well.
        QVERIFY2(f->objectName() == focus || (f->parentWidget() && f->parentWidget()->objectName() == focus),
            qPrintable(f->objectName()));
        // The condition TRUE matches every row of the table, so this proves that a refused or
        // declined save left nothing at all behind.
        QCOMPARE(Count(QStringLiteral("TRUE")), storedName.isEmpty() ? 0 : 1);
        if (!storedName.isEmpty())
            QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 5")), storedName);
    }

    // Follows one patient through four saves: the first writes version 1, the next two change
    // nothing, and the last one supersedes version 1 with version 2.
    void everyChangeIsANewVersion()
    {
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        // The number has ten digits and does not fit into 32 bits, so a narrowing anywhere between
        // the window and the table would show up here.
        typePatient(w, 9999999999LL, QStringLiteral("山田　太郎"), QDate(1950, 3, 5));
        w.edtKeitai->setText(QStringLiteral("090-0000-0000"));
        save(w);
        QCOMPARE(w.lblSts->text(), QStringLiteral("更　新"));
        QVERIFY(w.bbtnDelete->isEnabled());
        // A first version is current, carries the inserting user and has no update time. Fields
        // left blank are stored as NULL, not as empty strings.
        QCOMPARE(Count(QStringLiteral("\"ID\" = 9999999999 AND \"RNO\" = 1 AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"
                                      " AND \"INSUSERID\" = 'u1' AND \"POSTCD\" IS NULL AND \"KNJKANA\" IS NULL"
                                      " AND \"UPDDTM\" IS NULL")),
            1);

        // Unchanged: the question comes, nothing is written.
        save(w);
        QCOMPARE(rec.texts(), (QStringList{kQuestionSave, kQuestionSave}));
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);

        // Trailing blanks are no change either.
        w.edtName->setText(QStringLiteral("山田　太郎  "));
        save(w);
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);

        // One changed field is enough for a new version.
        w.edtKeitai->setText(QStringLiteral("090-1111-1111"));
        save(w);
        QCOMPARE(Count(QStringLiteral("TRUE")), 2);
        // The superseded version keeps its old mobile number. It loses the current flag and gets
        // the user and time of the change, but it is not marked as deleted, which is what tells it
        // from a deleted one.
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 1 AND \"ACTKBN\" = 0 AND \"DELKBN\" = 0 AND \"UPDUSERID\" = 'u1'"
                                      " AND \"UPDDTM\" IS NOT NULL AND \"KEITAI\" = '090-0000-0000'")),
            1);
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 2 AND \"ACTKBN\" = 1 AND \"KEITAI\" = '090-1111-1111'")), 1);
        QCOMPARE(w.edtKeitai->text(), QStringLiteral("090-1111-1111"));
        // The first ten characters are the date; a time part that may follow in the text is left
        // out of the comparison.
        QCOMPARE(Value(QStringLiteral("BIRTH"), QStringLiteral("\"RNO\" = 2")).left(10), QStringLiteral("1950-03-05"));
    }

    // フリガナ typed by hand is stored in the one form the search uses.
    void kanaStoredInItsNormalForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Hiragana becomes half-width katakana, and the full-width space becomes a half-width one.
        QTest::newRow("hiragana, full-width space") << "やまもと　たろう"
                                                    << "ﾔﾏﾓﾄ ﾀﾛｳ";
        // A voiced sound takes two characters in half-width form: ダ turns into ﾀ and ﾞ, so the
        // seven characters typed are stored as nine.
        QTest::newRow("katakana, voiced") << "ヤマダ　ジロウ"
                                          << "ﾔﾏﾀﾞ ｼﾞﾛｳ";
        // Blanks at both ends go, and the two between the names shrink to one.
        QTest::newRow("half-width, blanks around and between") << " ﾔﾏﾀﾞ  ﾊﾅｺ "
                                                               << "ﾔﾏﾀﾞ ﾊﾅｺ";
    }
    void kanaStoredInItsNormalForm()
    {
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        typePatient(w, 5, QStringLiteral("山本　太郎"), QDate(1950, 3, 5));
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Typed after typePatient, because the load in there resets the reading along with the
        // other fields.
        w.edtKana->setText(typed);
        save(w);
        QCOMPARE(Value(QStringLiteral("KNJKANA"), QStringLiteral("\"ID\" = 5 AND \"ACTKBN\" = 1")), stored);
    }

    // The number is typed and left as a user does it; leaving it again
    // without a change keeps what was typed into the fields.
    void leavingTheNumberBoxLoadsThePatient()
    {
        Insert({.id = 9999999999LL, .name = QStringLiteral("山田")});
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        // Loading depends on keys and focus changes, and these reach the widgets reliably only in
        // an active window.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.focusWidget(), w.nedtID);
        // The status marker stays hidden until a number has been loaded.
        QCOMPARE(w.shpSts->isVisible(), false);
        // Eleven digits are typed and ten are accepted, so the box itself keeps the number within
        // its range.
        QTest::keyClicks(w.nedtID, QStringLiteral("99999999999"));
        QCOMPARE(w.nedtID->text(), QStringLiteral("9999999999"));
        QTest::keyClick(w.nedtID, Qt::Key_Return);
        QCOMPARE(w.edtName->text(), QStringLiteral("山田"));
        QCOMPARE(w.lblSts->text(), QStringLiteral("更　新"));
        QVERIFY(w.shpSts->isVisible());
        w.edtName->setText(QStringLiteral("山田二郎"));
        // The focus goes back to the number and the click on the save button takes it away again.
        // The number is unchanged, so this must not load the patient again over the name just
        // typed; otherwise 山田 would be compared with itself and version 2 would not appear.
        w.nedtID->setFocus();
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{kQuestionSave});
        QCOMPARE(Count(QStringLiteral("\"ACTKBN\" = 1 AND \"KNJNAME\" = '山田二郎' AND \"RNO\" = 2")), 1);
    }

    // A save joins a transaction that is already open instead of refusing.
    void saveJoinsAnOpenTransaction()
    {
        MessageRecorder rec;
        TFrmMntKanja w;
        typePatient(w, 8, QStringLiteral("結合"), QDate(1970, 1, 1));
        TransactionGuard open;
        // Called directly, SavePatient asks nothing, which is why the recorder stays empty; the
        // question belongs to the button.
        QVERIFY(w.SavePatient());
        // The guard is still in scope here, so the save has ended the transaction it joined. The
        // row counted next was written through it.
        QVERIFY(!dmMAIN->inTransaction());
        QCOMPARE(Count(QStringLiteral("\"ID\" = 8 AND \"ACTKBN\" = 1")), 1);
        QCOMPARE(rec.texts(), QStringList{});
    }

    void historyAndExportOpenFromTheWindow()
    {
        TFrmMntKanja w;
        w.show();
        // 2147483648 is 2 to the power of 31, one more than a signed 32-bit integer holds. The
        // number has to reach the history window in 64 bits.
        w.nedtID->SetValue(2147483648LL);
        qint64 shown = -1;
        // The handler must close the window, since the click below runs its modal loop and would
        // otherwise not return. The start value -1 shows when the handler did not run at all.
        OnNextModal<TFrmReKanja>([&shown](TFrmReKanja* h) {
            shown = h->nedtID->Value();
            h->close();
        });
        QTest::mouseClick(w.bbtnRe, Qt::LeftButton);
        QCOMPARE(shown, 2147483648LL);
        bool opened = false;
        OnNextModal<TFrmOutKanja>([&opened](TFrmOutKanja* o) {
            opened = true;
            o->close();
        });
        QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        QVERIFY(opened);
    }

    // A deleted number loads as a new patient with blank fields, yet its old rows still occupy
    // their version numbers.
    void deletedNumberIsRegisteredAgainAfterItsRows()
    {
        Insert({.id = 42, .rno = 1, .act = 0, .del = 0});
        // Version 2 is in the state a delete leaves behind: no longer current and marked as
        // deleted.
        Insert({.id = 42, .rno = 2, .act = 0, .del = 1});
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        w.nedtID->SetValue(42);
        w.LoadPatient(42);
        QCOMPARE(w.lblSts->text(), QStringLiteral("新　規"));
        QVERIFY(!w.bbtnDelete->isEnabled());
        QCOMPARE(w.edtName->text(), QString());
        typePatient(w, 42, QStringLiteral("再登録"), QDate(1960, 1, 1));
        save(w);
        // The highest version was 2, so the new registration gets 3 and the old rows stay.
        // Starting again at 1 would collide with the existing version 1 in the primary key.
        QCOMPARE(Count(QStringLiteral("\"ID\" = 42")), 3);
        QCOMPARE(Count(QStringLiteral("\"ID\" = 42 AND \"RNO\" = 3 AND \"ACTKBN\" = 1")), 1);
        QCOMPARE(Count(QStringLiteral("\"ID\" = 42 AND \"RNO\" = 2 AND \"DELKBN\" = 1")), 1);
    }

    // The flags of the summary row vary while the patient stays the same. They must make no
    // difference: a superseded or deleted summary blocks the delete just as a current one does.
    void deleteRefusedWhileAnySummaryExists_data()
    {
        QTest::addColumn<int>("act");
        QTest::addColumn<int>("del");
        QTest::newRow("current summary") << 1 << 0;
        QTest::newRow("superseded summary only") << 0 << 0;
        QTest::newRow("deleted summary only") << 0 << 1;
    }
    void deleteRefusedWhileAnySummaryExists()
    {
        QFETCH(int, act);
        QFETCH(int, del);
        Insert({.id = 2147483648LL});
        // The summary is tied to the patient by its ID, which has to equal the number inserted
        // above.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ID\", \"ACTKBN\", \"DELKBN\")"
                                    " VALUES (1, 1, 2147483648, %1, %2)")
                         .arg(act)
                         .arg(del));
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        w.nedtID->SetValue(2147483648LL);
        w.LoadPatient(2147483648LL);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        // The refusal is the only text, so the check comes before the user is asked to confirm.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("この患者の退院サマリ情報があります。削除できません。")});
        QCOMPARE(Count(QStringLiteral("\"ACTKBN\" = 1 AND \"DELKBN\" = 0")), 1);
    }

    // A delete adds no version. It changes the flags of the current row and leaves earlier
    // versions as they were.
    void deleteMarksTheCurrentRow()
    {
        Insert({.id = 2147483648LL, .rno = 1, .act = 0});
        Insert({.id = 2147483648LL, .rno = 2});
        MessageRecorder rec;
        // The answers are used in order: the first click is declined and must change nothing, the
        // second is confirmed.
        rec.answers = {false, true};
        TFrmMntKanja w;
        w.show();
        w.nedtID->SetValue(2147483648LL);
        w.LoadPatient(2147483648LL);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(Count(QStringLiteral("\"DELKBN\" = 1")), 0);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(),
            (QStringList{
                QStringLiteral("削除します。\r\nよろしいですか？"), QStringLiteral("削除します。\r\nよろしいですか？")}));
        // The current flag is cleared together with setting the deleted one, and the deleting user
        // is recorded in the same row.
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 2 AND \"DELKBN\" = 1 AND \"ACTKBN\" = 0 AND \"UPDUSERID\" = 'u1'")), 1);
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 1 AND \"DELKBN\" = 0 AND \"ACTKBN\" = 0")), 1);
        // After the delete the window is back in its state for a new patient, ready for the next
        // number.
        QCOMPARE(w.lblSts->text(), QStringLiteral("新　規"));
        QVERIFY(!w.bbtnDelete->isEnabled());
        QCOMPARE(w.focusWidget(), w.nedtID);

        // Gone meanwhile (the button still enabled from an earlier load).
        Insert({.id = 7});
        w.nedtID->SetValue(7);
        w.LoadPatient(7);
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"M_KANJA\" WHERE \"ID\" = 7"));
        rec.clear();
        // The slot is called directly to run the delete after the row has disappeared. The message
        // comes without the confirmation before it, so existence is checked first.
        w.bbtnDeleteClick();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("存在しない患者番号です。")});
    }

    // Another workstation changed or deleted the patient after this window
    // loaded it: the save must not supersede what it never saw.
    void saveRefusedWhenChangedMeanwhile_data()
    {
        // The columns give the statements run by the other workstation, the number of rows
        // expected afterwards, and the name shown once the number is entered again.
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("reloaded");
        // The same two steps as a save in the window: version 1 stops being current and version 2
        // is inserted, so two rows remain.
        QTest::newRow("changed") << QStringList{QStringLiteral(
                                                    "UPDATE \"KORU\".\"M_KANJA\" SET \"ACTKBN\" = 0 WHERE \"ID\" = 10"),
            QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"DELKBN\", \"KNJNAME\")"
                           " VALUES (10, 2, 1, 0, 'other')")}
                                 << 2 << "other";
        // The row stays in the table with its deleted mark, so one row remains, but a reload finds
        // no current patient and shows a blank name.
        QTest::newRow("deleted") << QStringList{QStringLiteral(
            "UPDATE \"KORU\".\"M_KANJA\" SET \"ACTKBN\" = 0, \"DELKBN\" = 1 WHERE \"ID\" = 10")}
                                 << 1 << "";
    }
    void saveRefusedWhenChangedMeanwhile()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(int, rows);
        Insert({.id = 10});
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        w.nedtID->SetValue(10);
        w.LoadPatient(10);
        // Has to run between the load and the save: the window must hold a state that is out of
        // date when it writes.
        for (const QString& sql : meanwhile)
            TestDb::Exec(sql);
        w.edtName->setText(QStringLiteral("mine"));
        save(w);
        // The question comes first and the refusal second, so the conflict is noticed while saving
        // and not while checking the input.
        QCOMPARE(rec.texts(),
            (QStringList{kQuestionSave,
                QStringLiteral("他の端末で患者情報が変更されたため、更新に失敗しました。\r\n患者番号を入力し直してください。")}));
        QCOMPARE(Count(QStringLiteral("TRUE")), rows);
        QCOMPARE(Count(QStringLiteral("\"KNJNAME\" = 'mine'")), 0);
        // The typed name stays in the window after the refusal, although nothing of it was stored.
        QCOMPARE(w.edtName->text(), QStringLiteral("mine"));
        // A refused save must not leave its transaction open, or later work on this connection
        // would become part of it.
        QVERIFY(!dmMAIN->inTransaction());
        // As the message asks, the same number entered again shows what is
        // stored now.
        QFETCH(QString, reloaded);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.nedtID->setFocus();
        // Normally leaving an unchanged number keeps the typed fields. After a refused save the
        // same number has to load again, or the user would go on editing the outdated state.
        QTest::keyClick(w.nedtID, Qt::Key_Return);
        QCOMPARE(w.edtName->text(), reloaded);
    }

    // The same new patient registered on two workstations at once: the one
    // whose version 1 comes second meets the primary key and is told so in
    // the words of a change made meanwhile, not "更新に失敗しました。".
    void newPatientRegisteredElsewhereAtTheSameTime()
    {
        // Both flags are checked before the messages, so that a competing registration that did
        // not take place is not mistaken for a fault in the save.
        bool opened = false, committed = false;
        MessageRecorder rec;
        TFrmMntKanja w;
        w.show();
        RegisteredWhileWaitedFor(
            QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KNJNAME\","
                           " \"SEX\", \"BIRTH\", \"DELKBN\") VALUES (12, 1, 1, '他端末の患者', 0, '1950-01-01', 0)"),
            [&] {
                // Name and birth date differ from the competing row, so the table shows afterwards
                // which registration won.
                typePatient(w, 12, QStringLiteral("mine"), QDate(1960, 1, 2));
                save(w);
            },
            &opened, &committed);
        QVERIFY(opened);
        QVERIFY(committed);
        // The text says registered (登録) where the conflict of a loaded patient says changed (変更).
        QCOMPARE(rec.texts(),
            (QStringList{kQuestionSave,
                QStringLiteral("他の端末で患者情報が登録されたため、更新に失敗しました。"
                               "\r\n患者番号を入力し直してください。")}));
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);
        QCOMPARE(Count(QStringLiteral("\"KNJNAME\" = '他端末の患者'")), 1);
        QVERIFY(!dmMAIN->inTransaction());
    }

    void ageAndEra_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("era");
        const QDate today = QDate::currentDate();
        // The age depends on the day of the run, so it is calculated and not written down. The era
        // text is fixed: Showa 1 is 1926, hence 1950 is Showa 25.
        QTest::newRow("showa") << QDate(1950, 3, 5) << QString::number(CalcAge(today, QDate(1950, 3, 5))) + "才"
                               << "1950/3/5 (昭和25年3月5日)";
        // A birth date of tomorrow gives -1, not 0, and is still shown with its era.
        QTest::newRow("future") << today.addDays(1) << "-1才" << DateWithEraText(today.addDays(1));
    }
    void ageAndEra()
    {
        QFETCH(QDate, birth);
        QFETCH(QString, age);
        QFETCH(QString, era);
        Insert({.id = 3, .birth = birth.toString(QStringLiteral("yyyy-MM-dd"))});
        TFrmMntKanja w;
        w.nedtID->SetValue(3);
        w.LoadPatient(3);
        QCOMPARE(w.lblAGE->text(), age);
        QCOMPARE(w.lblBIRTH->text(), era);
        // Unticking the birth date empties both labels at once, without a save or a reload.
        w.pdeBirth->SetChecked(false);
        QCOMPARE(w.lblAGE->text(), QString());
        QCOMPARE(w.lblBIRTH->text(), QString());
    }

    // Plays the events of an input method while a name is composed. The reading has to be picked
    // up during the composition, since the committed text holds only kanji.
    void kanaFollowsTheInputMethodReading()
    {
        TFrmMntKanja w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.edtName->setFocus();
        // Sends one event with the composition text and, if given, the text committed by it. An
        // event may carry both, which the last step of the second word relies on.
        auto send = [&](const QString& preedit, const QString& commit = QString()) {
            QInputMethodEvent e(preedit, {});
            if (!commit.isEmpty())
                e.setCommitString(commit);
            QApplication::sendEvent(w.edtName, &e);
        };
        // The composition passes through Latin letters and ends in kanji. The reading to keep is
        // the last state made up of kana, やまだ, not 山田 and not a state such as やまd.
        for (const char* p : {"y", "や", "やm", "やま", "やまd", "やまだ", "山田"})
            send(QString::fromUtf8(p));
        send(QString(), QStringLiteral("山田"));
        QCOMPARE(w.edtName->text(), QStringLiteral("山田"));
        QCOMPARE(w.edtKana->text(), QStringLiteral("ﾔﾏﾀﾞ"));
        // A committed blank has no reading: one half-width space.
        send(QString(), QStringLiteral("　"));
        for (const char* p : {"た", "たろ", "たろう", "太郎"})
            send(QString::fromUtf8(p));
        // The commit of one word may open the next composition.
        send(QStringLiteral("と"), QStringLiteral("太郎"));
        QCOMPARE(w.edtName->text(), QStringLiteral("山田　太郎"));
        QCOMPARE(w.edtKana->text(), QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"));
        // Emptying the name takes the reading with it, so no reading of a previous name is left
        // over.
        w.edtName->clear();
        QCOMPARE(w.edtKana->text(), QString());
    }

    // The expected numbers refer to the patients inserted in search() and are listed in the order
    // in which the grid must show them. The value for sex is the id of the radio button: 0 for no
    // restriction, 1 for male and 2 for female, whereas the table stores 0 and 1.
    void search_data()
    {
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("adr");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QList<qint64>>("ids");
        // Without conditions the current patients are found. 3 and 4 are missing because their
        // rows are not current.
        QTest::newRow("everything empty") << ""
                                          << ""
                                          << "" << QDate() << 0 << QList<qint64>{1, 2, 6, 7, 8, 2147483648LL, 9999999999LL};
        // The blanks around the text are ignored. It matches inside ﾔﾏﾀﾞ ﾊﾅｺ and at the start of
        // ﾀﾞｲｽｹ.
        QTest::newRow("kana contains") << " ﾀﾞ "
                                       << ""
                                       << "" << QDate() << 0 << QList<qint64>{1, 9999999999LL};
        // One text is looked for in both numbers: 2 has it in the mobile number 090-555,
        // 2147483648 in the telephone number 06-5555.
        QTest::newRow("telephone or mobile") << ""
                                             << "555"
                                             << "" << QDate() << 0 << QList<qint64>{2, 2147483648LL};
        // Patient 6 has 港区 in address 2 and must not be found.
        QTest::newRow("address 1 only") << ""
                                        << ""
                                        << "港区" << QDate() << 0 << QList<qint64>{2};
        QTest::newRow("birth date") << ""
                                    << ""
                                    << "" << QDate(2001, 12, 31) << 0 << QList<qint64>{9999999999LL};
        QTest::newRow("female") << ""
                                << ""
                                << "" << QDate() << 2 << QList<qint64>{2, 9999999999LL};
        // Conditions are combined with AND: 9999999999 has the reading too, but is stored as
        // female.
        QTest::newRow("male and kana") << "ﾀﾞ"
                                       << ""
                                       << "" << QDate() << 1 << QList<qint64>{1};
        // The reading in any of its written forms finds the patient.
        QTest::newRow("kana as hiragana") << "だ"
                                          << ""
                                          << "" << QDate() << 0 << QList<qint64>{1, 9999999999LL};
        QTest::newRow("kana as katakana") << "ダイ"
                                          << ""
                                          << "" << QDate() << 0 << QList<qint64>{9999999999LL};
        QTest::newRow("hiragana across the space") << "やまだ　はな"
                                                   << ""
                                                   << "" << QDate() << 0 << QList<qint64>{1};
        // The quote must neither end a string in the statement nor cause an error message; it
        // simply matches nobody.
        QTest::newRow("quote is a value") << "'"
                                          << ""
                                          << "" << QDate() << 0 << QList<qint64>{};
        // Taken as a wildcard, the percent sign would match every stored address; as a character
        // it occurs only in 1_2%丁目.
        QTest::newRow("percent as typed") << ""
                                          << ""
                                          << "%" << QDate() << 0 << QList<qint64>{7};
        // As a wildcard the underscore would also match the 1a2 of patient 8.
        QTest::newRow("underscore as typed") << ""
                                             << ""
                                             << "1_" << QDate() << 0 << QList<qint64>{7};
        // Patient 7 has 03\1 as telephone number. Patient 8 with 031 is there to show that the
        // backslash is not dropped from the search text.
        QTest::newRow("backslash as typed") << ""
                                            << "\\"
                                            << "" << QDate() << 0 << QList<qint64>{7};
    }
    void search()
    {
        QFETCH(QString, kana);
        QFETCH(QString, tel);
        QFETCH(QString, adr);
        QFETCH(QDate, birth);
        QFETCH(int, sex);
        QFETCH(QList<qint64>, ids);
        // Inserted out of order on purpose of the comparison below: the ascending order has to
        // come from the search and not from the order of insertion.
        Insert({.id = 9999999999LL,
            .name = QStringLiteral("鈴木"),
            .kana = QStringLiteral("ﾀﾞｲｽｹ"),
            .sex = 1,
            .birth = QStringLiteral("2001-12-31")});
        Insert({.id = 1, .kana = QStringLiteral("ﾔﾏﾀﾞ ﾊﾅｺ"), .tel = QStringLiteral("03-1111")});
        Insert({.id = 2147483648LL, .tel = QStringLiteral("06-5555")});
        Insert({.id = 2,
            .sex = 1,
            .keitai = QStringLiteral("090-555"),
            .adr1 = QStringLiteral("東京都港区"),
            .adr2 = QStringLiteral("千代田")});
        // Patients 3 and 4 have a reading that would match, but one row is superseded and the
        // other deleted.
        Insert({.id = 3, .act = 0, .kana = QStringLiteral("ﾀﾞ")});
        Insert({.id = 4, .act = 0, .del = 1, .kana = QStringLiteral("ﾀﾞ")});
        Insert({.id = 6, .adr2 = QStringLiteral("港区")});
        Insert({.id = 7, .tel = QStringLiteral("03\\1"), .adr1 = QStringLiteral("1_2%丁目")});
        Insert({.id = 8, .tel = QStringLiteral("031"), .adr1 = QStringLiteral("1a2")});
        MessageRecorder rec;
        TFrmSrcKanja dlg;
        dlg.show();
        // Opening the dialog searches nothing, and without a row there is nothing to confirm.
        QCOMPARE(dlg.dbgMei->RowCount(), 0);
        QVERIFY(!dlg.bbtnOk->isEnabled());
        dlg.edtName->setText(kana);
        dlg.edtTel->setText(tel);
        dlg.edtAdr->setText(adr);
        dlg.cbBirth->setChecked(birth.isValid());
        QCOMPARE(dlg.dtpBirth->isEnabled(), birth.isValid());
        if (birth.isValid())
            dlg.dtpBirth->SetDate(birth);
        dlg.rdgSexItems->button(sex)->click();
        QTest::mouseClick(dlg.bbtnSrc, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{});
        QList<qint64> got;
        for (int r = 0; r < dlg.dbgMei->RowCount(); ++r)
            got << dlg.dbgMei->RowSet().value(r, QStringLiteral("ID")).toLongLong();
        // The lists are compared in order. Sorting is by number: as text, 2147483648 would come
        // before 6.
        QCOMPARE(got, ids);
        QCOMPARE(dlg.bbtnOk->isEnabled(), !ids.isEmpty());
        if (!ids.isEmpty()) {
            QCOMPARE(dlg.dbgMei->FOldField(), QStringLiteral("ID"));
            QCOMPARE(dlg.dbgMei->CurrentRow(), 0);
        }
    }

    void searchShowsJoinedAddressAndSexName()
    {
        Insert({.id = 2, .sex = 1, .adr1 = QStringLiteral("東京都"), .adr2 = QStringLiteral("港区")});
        // No name belongs to the stored value 7. The column must then be empty, and so must the
        // joined address of a patient without one.
        Insert({.id = 3, .sex = 7});
        TFrmSrcKanja dlg;
        dlg.RunSearch();
        const TRowSet& s = dlg.dbgMei->RowSet();
        QCOMPARE(s.value(0, QStringLiteral("ADR")).toString(), QStringLiteral("東京都港区"));
        QCOMPARE(s.value(0, QStringLiteral("SEXNM")).toString(), QStringLiteral("女性"));
        QCOMPARE(s.value(1, QStringLiteral("SEXNM")).toString(), QString());
        QCOMPARE(s.value(1, QStringLiteral("ADR")).toString(), QString());
    }

    // The number 0 stands for no choice.
    void chooseFromTheSearch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<int>("result");
        QTest::newRow("ok button") << "ok" << 9999999999LL << int(QDialog::Accepted);
        QTest::newRow("double click") << "double" << 9999999999LL << int(QDialog::Accepted);
        QTest::newRow("cancel") << "cancel" << qint64(0) << int(QDialog::Rejected);
    }
    void chooseFromTheSearch()
    {
        QFETCH(QString, how);
        QFETCH(qint64, chosen);
        QFETCH(int, result);
        Insert({.id = 1});
        Insert({.id = 9999999999LL});
        TFrmSrcKanja dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Before the first search a double click chooses nothing.
        QTest::mouseDClick(dlg.dbgMei->viewport(), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        dlg.RunSearch();
        // Row 1 is the second one, 9999999999. It is selected in the cancel case too, so the
        // expected 0 shows that a mere selection is not handed out.
        dlg.dbgMei->SelectRow(1);
        if (how == QLatin1String("ok")) {
            QTest::mouseClick(dlg.bbtnOk, Qt::LeftButton);
        } else if (how == QLatin1String("double")) {
            // The click position is taken from the cell in row 1, in viewport coordinates, because
            // a double click at another place could hit a different row.
            const QRect r = dlg.dbgMei->visualRect(dlg.dbgMei->Model()->index(1, 0));
            QTest::mouseClick(dlg.dbgMei->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(dlg.dbgMei->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::mouseClick(dlg.bbtnCancel, Qt::LeftButton);
        }
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.FintID, chosen);
        QCOMPARE(dlg.result(), result);
    }

    // The maintenance window takes the search's number whatever the result.
    void maintenanceWindowTakesTheSearchResult_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void maintenanceWindowTakesTheSearchResult()
    {
        QFETCH(bool, choose);
        Insert({.id = 1, .name = QStringLiteral("一")});
        Insert({.id = 9999999999LL, .name = QStringLiteral("九")});
        TFrmMntKanja w;
        w.show();
        // A patient is loaded first, so that the cancelled case has something to clear.
        w.nedtID->SetValue(1);
        w.LoadPatient(1);
        QCOMPARE(w.edtName->text(), QStringLiteral("一"));
        OnNextModal<TFrmSrcKanja>([choose](TFrmSrcKanja* dlg) {
            dlg->RunSearch();
            dlg->dbgMei->SelectRow(1);
            if (choose)
                dlg->ChooseSelected();
            else
                dlg->reject();
        });
        QTest::mouseClick(w.sbSrc, Qt::LeftButton);
        // Cancelling hands over 0, which replaces the number 1 and empties the fields. A chosen
        // number is loaded right away, without the user having to leave the number box.
        QCOMPARE(w.nedtID->Value(), choose ? 9999999999LL : 0);
        QCOMPARE(w.edtName->text(), choose ? QStringLiteral("九") : QString());
        QCOMPARE(w.shpSts->isVisible(), choose);
    }

    void mainWindowFilterTakesTheSearchResult()
    {
        Insert({.id = 9999999999LL});
        TFrmMain w;
        QVERIFY(w.bbtnIdSrc->isEnabled());
        // A filter value is there beforehand, so the first search has to replace it. The cancelled
        // second search then clears the box.
        w.nedtID->SetValue(5);
        OnNextModal<TFrmSrcKanja>([](TFrmSrcKanja* dlg) {
            // After a search the first row is current, so ChooseSelected needs no selection here.
            dlg->RunSearch();
            dlg->ChooseSelected();
        });
        w.bbtnIdSrc->click();
        QCOMPARE(w.nedtID->text(), QStringLiteral("9999999999"));
        OnNextModal<TFrmSrcKanja>([](TFrmSrcKanja* dlg) { dlg->reject(); });
        w.bbtnIdSrc->click();
        QCOMPARE(w.nedtID->text(), QString());
    }

    void historyShowsEveryVersion()
    {
        Insert({.id = 5, .rno = 1, .act = 0, .del = 0, .name = QStringLiteral("旧")});
        Insert({.id = 5, .rno = 2, .act = 0, .del = 1, .name = QStringLiteral("削除")});
        Insert({.id = 5, .rno = 3, .act = 1, .del = 0, .name = QStringLiteral("現在"), .sex = 1});
        Insert({.id = 4, .rno = 1, .name = QStringLiteral("他")});
        // Only version 1 gets an update user and time, so the detail fields must change when
        // another row is selected.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"UPDUSERID\" = 'u9',"
                                    " \"UPDDTM\" = TO_TIMESTAMP('2024-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS')"
                                    " WHERE \"ID\" = 5 AND \"RNO\" = 1"));
        TFrmReKanja w;
        // Set before show(), since the window takes the number over and lists its versions when it
        // opens.
        w.FintID = 5;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.nedtID->Value(), qint64(5));
        QCOMPARE(w.dbgMei->RowCount(), 3);
        // What the grid and the status label must show for one version; the entries stand in the
        // order of the rows.
        struct Expect {
            int rno;
            QColor colour;
            QString status;
            QString delnm;
        };
        // The combinations of flags tested: superseded (0, 0) is grey, deleted (0, 1) is silver
        // with a circle, and current (1, 0) is white without a status text.
        const QVector<Expect> expect = {{1, QColor(212, 212, 212), QStringLiteral("修正済"), QString()},
            {2, KoruColor::Silver(), QStringLiteral("削除済"), QStringLiteral("○")},
            {3, QColor(Qt::white), QString(), QString()}};
        for (int r = 0; r < 3; ++r) {
            w.dbgMei->SelectRow(r);
            const TRowSet& s = w.dbgMei->RowSet();
            QCOMPARE(s.value(r, QStringLiteral("RNO")).toInt(), expect[r].rno);
            QCOMPARE(s.value(r, QStringLiteral("DELNM")).toString(), expect[r].delnm);
            QCOMPARE(w.dbgMei->OwnBackground(r).value(), expect[r].colour);
            QCOMPARE(w.dbgMei->OwnText(r, true).value(), KoruColor::Blue());
            QCOMPARE(w.dbgMei->OwnText(r, false).value(), QColor(Qt::black));
            QCOMPARE(w.lblSts->isVisible(), !expect[r].status.isEmpty());
            if (!expect[r].status.isEmpty())
                QCOMPARE(w.lblSts->text(), expect[r].status);
        }
        // The loop ended on row 2, the current version, and the detail fields follow the selected
        // row.
        QCOMPARE(w.lblDetail[QStringLiteral("KNJNAME")]->text(), QStringLiteral("現在"));
        QCOMPARE(w.lblDetail[QStringLiteral("SEX")]->text(), QStringLiteral("女性"));
        QCOMPARE(w.lblDetail[QStringLiteral("BIRTH")]->text(), QStringLiteral("昭和25年3月5日"));
        QCOMPARE(w.lblDetail[QStringLiteral("INSDTM")]->text(), QStringLiteral("2024-01-02 03:04:05"));
        QCOMPARE(w.lblDetail[QStringLiteral("UPDDTM")]->text(), QString());
        w.dbgMei->SelectRow(0);
        QCOMPARE(w.lblDetail[QStringLiteral("UPDDTM")]->text(), QStringLiteral("2024-02-03 04:05:06"));
        QCOMPARE(w.lblDetail[QStringLiteral("UPDUSERID")]->text(), QStringLiteral("u9"));
        QCOMPARE(w.lblDetail[QStringLiteral("SEX")]->text(), QStringLiteral("男性"));

        // Clearing the number and pressing Enter lists every version of every patient.
        w.nedtID->setFocus();
        w.nedtID->clear();
        QTest::keyClick(w.nedtID, Qt::Key_Return);
        QCOMPARE(w.dbgMei->RowCount(), 4);
        QList<int> ids;
        for (int r = 0; r < 4; ++r)
            ids << w.dbgMei->RowSet().value(r, QStringLiteral("ID")).toInt();
        // Ordered by patient first, so the one version of 4 stands before the three of 5.
        QCOMPARE(ids, (QList<int>{4, 5, 5, 5}));

        w.nedtID->SetValue(77);
        QTest::mouseClick(w.bbtnFilter, Qt::LeftButton);
        // A number without versions empties the grid, and the details and status of the row shown
        // before must go as well.
        QCOMPARE(w.dbgMei->RowCount(), 0);
        QVERIFY(!w.lblSts->isVisible());
        QCOMPARE(w.lblDetail[QStringLiteral("KNJNAME")]->text(), QString());
    }

    void exportWritesCodePage932_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("adr");
        QTest::addColumn<QList<int>>("lines"); // lines of the expected file
        QTest::newRow("defaults") << ""
                                  << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("post code begins with") << " 123"
                                               << "" << QList<int>{0, 1};
        QTest::newRow("part of address 1") << ""
                                           << "千代田" << QList<int>{0, 1};
        // The filter text fits only the address made of 31 times あ. At two bytes each in code page
        // 932 that is 62 bytes, and the expected line holds it cut.
        QTest::newRow("long address, cut to its byte length") << ""
                                                              << "ああ" << QList<int>{0, 3};
    }
    void exportWritesCodePage932()
    {
        QFETCH(QString, post);
        QFETCH(QString, adr);
        QFETCH(QList<int>, lines);
        // U+301C has no entry in Microsoft's code page 932 table, which maps that wave dash code
        // to U+FF5E. The export must still write it without the message about replaced characters.
        Insert({.id = 1,
            .name = QStringLiteral("山田　太郎"),
            .kana = QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"),
            .tel = QStringLiteral("03-1234-5678"),
            .adr1 = QStringLiteral("東京都千代田区1\u301C2"),
            .post = QStringLiteral("123-4567")});
        // Quotes and a line break in the remark test the escaping. The patient still takes up a
        // single line of the expected file.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"MAIL\" = 'a@example.jp',"
                                    " \"BIKO\" = E'メモ \"重要\"\\n次行' WHERE \"ID\" = 1"));
        Insert({.id = 9999999999LL,
            .name = QStringLiteral("鈴木花子"),
            .sex = 1,
            .birth = QStringLiteral("2001-12-31"),
            .tel = QStringLiteral("12\"3"),
            .adr1 = QString(31, QChar(0x3042))});
        Insert({.id = 7,
            .name = QStringLiteral("不明 性別"),
            .sex = 2,
            .birth = QStringLiteral("1980-01-02"),
            .keitai = QStringLiteral("090-1")});
        // Patient 8 is deleted and not current, so the export leaves it out.
        Insert({.id = 8, .act = 0, .del = 1});
        Insert({.id = 9, .birth = QStringLiteral("1899-12-30")});
        QFile expectedFile(QFINDTESTDATA("data/patients_expected.csv"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        // Splitting removes the line feeds, so each chosen line gets its own back below. The
        // comparison is made on bytes, since the file is not in UTF-8.
        const QList<QByteArray> all = expectedFile.readAll().split('\n');
        QByteArray expected;
        for (int i : lines)
            expected += all[i] + '\n';

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString proposed;
        // Stands in for the save dialog: it notes the proposed file name and returns a path in the
        // temporary directory.
        FileDlg::SetSavePresenter([&](const QString&, const QString& p, const QString&) {
            proposed = p;
            return path;
        });
        MessageRecorder rec;
        TFrmOutKanja w;
        w.show();
        QCOMPARE(w.focusWidget(), w.nedtIDFr);
        // The upper limit starts at the largest ten-digit number, so patient 9999999999 is within
        // the default range.
        QCOMPARE(w.nedtIDTo->text(), QStringLiteral("9999999999"));
        w.edtPost->setText(post);
        w.edtAdr->setText(adr);
        QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        FileDlg::SetSavePresenter({});
        // The header line is not counted as a patient, hence the 1 subtracted.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("%1件出力しました。").arg(expected.count('\n') - 1)});
        QCOMPARE(proposed, QStringLiteral("患者情報CSV.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
    }

    void exportNamesCharactersWithoutCode()
    {
        // The first character lies outside the Basic Multilingual Plane, takes two UTF-16 units
        // and has no code in code page 932.
        Insert({.id = 3, .name = QStringLiteral("\U00020BB7野")});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        FileDlg::SetSavePresenter([&](const QString&, const QString&, const QString&) { return path; });
        MessageRecorder rec;
        TFrmOutKanja w;
        QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        // Removed before the comparisons: the lambda refers to local variables, and a failing
        // QCOMPARE leaves the function at once.
        FileDlg::SetSavePresenter({});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QCOMPARE(rec.texts(),
            (QStringList{QStringLiteral("CSVに出力できない文字を「?」に置き換えました。\r\n患者ID 3: \U00020BB7"),
                QStringLiteral("%1件出力しました。").arg(written.count('\n') - 1)}));
        // One question mark stands for the whole character, not one for each UTF-16 unit. The
        // bytes 96 EC are 野 in code page 932, and an empty text is still written as a pair of
        // quotes.
        QVERIFY(written.contains(QByteArray("3,\"\",\"?\x96\xEC\",1950/03/05,")));
    }

    void exportWithoutRowsOpensNoDialog()
    {
        Insert({.id = 1, .sex = 0});
        bool asked = false;
        // Should the save dialog be requested after all, the flag records it and the empty path
        // acts as a cancelled dialog.
        FileDlg::SetSavePresenter([&](const QString&, const QString&, const QString&) {
            asked = true;
            return QString();
        });
        MessageRecorder rec;
        TFrmOutKanja w;
        w.show();
        w.cmbSEX->setCurrentIndex(2);
        // The focus is moved away from the first field, so that finding it there at the end proves
        // that the window put it back.
        w.bbtnOut->setFocus();
        QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        FileDlg::SetSavePresenter({});
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("出力対象データがありません。")});
        QVERIFY(!asked);
        QCOMPARE(w.focusWidget(), w.nedtIDFr);
    }
};

// Supplies main() with an application object for the widgets. The moc output is included after it
// because a class with Q_OBJECT defined in a source file needs its meta-object code in the same
// translation unit.
QTEST_MAIN(TestPatient)
#include "test_patient.moc"
