// A patient's operations and procedures: doctors by validity date, the
// searches, and the list, against the real database.
#include "FrmMntKanopeU.h"
#include "FrmSrcDrU.h"
#include "FrmSrcOpeU.h"
#include "FrmUpdKanopeU.h"
#include "RecordFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace RecordFixtures;

namespace {
// The patient that init() creates anew for each test. The inserted operations, the editor and the
// list window all use this ID, so they meet on the same rows.
const qint64 kPatient = 2002;

// Takes the entries in display order, the blank first one included, so one comparison covers
// content, order and count.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Stores a current operation (DELKBN 0) without going through the editor, so a test can start from
// a state such as a surgeon who is not valid on the operation date. A null QString for a doctor
// becomes an empty string in the SQL.
void insertOperation(int ono, int rno, const QString& date, const QString& dr1, const QString& dr2)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\", \"ONO\", \"RNO\", \"OPEDTE\", \"OPENM\","
                                " \"KCODE\", \"OPEDR1\", \"OPEDR2\", \"JYO1\", \"JYO2\", \"COMM\", \"DELKBN\")"
                                " VALUES (%1, %2, %3, TO_TIMESTAMP('%4', 'YYYYMMDD'), '虫垂切除術', 'K718', '%5', '%6',"
                                " '', '', 'コメント', 0)")
                     .arg(kPatient)
                     .arg(ono)
                     .arg(rno)
                     .arg(date, dr1, dr2));
}

// The keys are set before show(), so they are in place when the window appears. Leaving both
// numbers at 0 opens the editor for a new operation; the test checks() sees that one saved as ONO
// 1, RNO 1.
void openEditor(TFrmUpdKanope& e, int ono = 0, int rno = 0)
{
    e.FID = kPatient;
    e.FONO = ono;
    e.FRNO = rno;
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
}

// Enters the date picker, sets a date and leaves it; `calendar` picks it as
// the calendar does, which hands the focus back to the edit afterwards.
void changeDate(TFrmUpdKanope& e, const QDate& d, bool calendar = false)
{
    // Focus changes reach the widgets only while their window is active, and the date check tested
    // here hangs on the focus entering and leaving the date edit.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    e.dtpOPEDTE->Editor()->setFocus();
    e.dtpOPEDTE->SetDate(d);
    if (calendar) {
        // This second FocusIn arrives when the new date is already set. An editor that took its
        // date for comparison from each FocusIn would then see no difference on leaving.
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(e.dtpOPEDTE->Editor(), &back);
    }
    // Taking the focus away ends the date entry, and the callers look at the doctor lists and
    // messages straight after it.
    e.edtOPENM->setFocus();
}
}

// Drives the real editor, search and list windows by clicks and focus changes, then checks both
// what they show and what D_KANOPE holds. MessageRecorder collects the message texts and supplies
// the answers to questions, so no test waits for a user.
class TestRecordsKanope : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once, before every test. The login as dr1 matters later: listChangeAndDelete
        // expects that ID in DELUSERID.
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"));
    }

    void init()
    {
        // Qt Test calls init() before each test function and each data row, so numbering starts
        // again at 1 and row counts cover a single test.
        TestDb::Truncate({QStringLiteral("M_KANJA"), QStringLiteral("D_KANOPE"), QStringLiteral("M_KCODE"),
            QStringLiteral("M_USER"), QStringLiteral("M_KA"), QStringLiteral("M_DRKA")});
        // Sex 1 and this birth date are what listChangeAndDelete expects to read as 女性 and
        // 平成1年1月8日.
        Patient(kPatient, QStringLiteral("手術　花子"), 1, QStringLiteral("19890108"));
        Doctor(QStringLiteral("dr1"), QStringLiteral("医師一"), QStringLiteral("20000101"), QStringLiteral("20991231"));
        // dr2's last day is 2024-06-30 and dr3's first is 2024-07-01, so moving the operation date
        // by one day swaps one for the other, while dr1 is valid on both.
        Doctor(QStringLiteral("dr2"), QStringLiteral("医師二"), QStringLiteral("20000101"), QStringLiteral("20240630"));
        Doctor(QStringLiteral("dr3"), QStringLiteral("医師三"), QStringLiteral("20240701"), QStringLiteral("20991231"));
        // dc1 is valid on all the dates used but differs in the last argument, and no expected
        // doctor list contains this user.
        Doctor(QStringLiteral("dc1"), QStringLiteral("書記一"), QStringLiteral("20000101"), QStringLiteral("20991231"), 1);
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KCODE\" (\"KCODE\", \"SNM\") VALUES"
                                    " ('K000 1', '創傷処理１'), ('K001', '皮膚切開術'), ('K100', '多指症手術'),"
                                    " ('K718', '虫垂切除術')"));
    }

    void doctorsOfferedByValidityDate()
    {
        MessageRecorder rec;
        TFrmUpdKanope e;
        openEditor(e);
        // On 2024-07-01 dr2 has ended the day before and dr3 has just begun, so both ends of a
        // period count as valid days.
        changeDate(e, QDate(2024, 7, 1));
        QCOMPARE(items(e.cmbOPEDR1), (QStringList{QString(), QStringLiteral("医師一"), QStringLiteral("医師三")}));
        QCOMPARE(items(e.cmbJYO2), items(e.cmbOPEDR1));
        // Index 0 is the blank entry, so this picks dr1 as surgeon and the next line picks dr3 as
        // assistant.
        e.cmbOPEDR1->setCurrentIndex(1);
        e.cmbJYO1->setCurrentIndex(2);
        // Back into dr2's period: dr1 stays, dr3 is no longer valid.
        changeDate(e, QDate(2024, 6, 30));
        QCOMPARE(items(e.cmbOPEDR1), (QStringList{QString(), QStringLiteral("医師一"), QStringLiteral("医師二")}));
        QCOMPARE(e.DoctorOf(e.cmbOPEDR1), QStringLiteral("dr1"));
        // dr3 stood at index 2, where dr2 stands now. Keeping the index instead of the doctor
        // would have put another person in the record without a word.
        QCOMPARE(e.cmbJYO1->currentIndex(), 0);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("指定した実施日が助手1の有効期間から外れたため未設定となります。")});
        // A date picked from the calendar is checked as well.
        rec.clear();
        // Index 2 is dr2 at this date, so going forward to July 1 makes the choice invalid again,
        // this time by way of the calendar.
        e.cmbJYO1->setCurrentIndex(2);
        changeDate(e, QDate(2024, 7, 1), true);
        QCOMPARE(e.cmbJYO1->currentIndex(), 0);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("指定した実施日が助手1の有効期間から外れたため未設定となります。")});
        // Returns to dr2's period before the recorder is cleared, so messages of this step do not
        // count in the next check.
        changeDate(e, QDate(2024, 6, 30));
        // Leaving with the same date changes nothing.
        rec.clear();
        e.cmbJYO1->setCurrentIndex(2);
        changeDate(e, QDate(2024, 6, 30));
        // The selection survives, which shows that the lists do not lose it when the edit is left
        // with an unchanged date.
        QCOMPARE(e.DoctorOf(e.cmbJYO1), QStringLiteral("dr2"));
        QCOMPARE(rec.texts(), QStringList{});
    }

    void surgeonNoLongerValidIsEmptiedAndSaved()
    {
        // The recorder has to exist before the editor opens, because the message about the surgeon
        // appears during opening.
        MessageRecorder rec;
        // dr2's validity ended on 2024-06-30, a month before this operation, while dr1 is still
        // valid.
        insertOperation(1, 1, QStringLiteral("20240801"), QStringLiteral("dr1"), QStringLiteral("dr2"));
        TFrmUpdKanope e;
        openEditor(e, 1, 1);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("術者2が削除、又は有効期間が変更されたため設定できませんでした。")});
        QCOMPARE(e.DoctorOf(e.cmbOPEDR1), QStringLiteral("dr1"));
        QCOMPARE(e.cmbOPEDR2->currentIndex(), 0);
        rec.clear();
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        // Emptying the surgeon on opening counts as a change, so the save goes through without the
        // "nothing changed" message that unchangedSaveWritesNothing expects.
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QCOMPARE(e.FONO, 1);
        // A change keeps ONO and stores a new row under the next RNO; the editor hands the new key
        // back in its fields.
        QCOMPARE(e.FRNO, 2);
        // Nothing stands between the two separators because the second surgeon was saved empty.
        // The comment came over from the opened row untouched.
        QCOMPARE(
            TestDb::Scalar(QStringLiteral("SELECT \"OPEDR1\" || '|' || \"OPEDR2\" || '|' || \"COMM\" FROM \"KORU\".\"D_KANOPE\""
                                          " WHERE \"DELKBN\" = 0"))
                .toString(),
            QStringLiteral("dr1||コメント"));
        // The earlier version stays in the table, marked as deleted.
        QCOMPARE(Count(QStringLiteral("D_KANOPE"), QStringLiteral("\"RNO\" = 1 AND \"DELKBN\" = 1")), 1);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("name");
        // Index into the surgeon list: 0 is the blank entry, 1 is dr1.
        QTest::addColumn<int>("surgeon");
        // Replies to the questions in the order they are asked, true for Yes; an empty vector
        // means that no question is expected.
        QTest::addColumn<QVector<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("saved");
        const QString ask = QStringLiteral("術者1が選択されていませんがよろしいですか？");
        // The name is one ordinary and one full-width space, and both must count as blank. A
        // surgeon is chosen so that no other message can appear.
        QTest::newRow("name of blanks") << " 　" << 1 << QVector<bool>{} << QStringList{"手術・処置名未入力です。"} << false;
        QTest::newRow("no surgeon, No") << "胃切除術" << 0 << QVector<bool>{false} << QStringList{ask} << false;
        QTest::newRow("no surgeon, Yes") << "胃切除術" << 0 << QVector<bool>{true} << QStringList{ask} << true;
        QTest::newRow("surgeon chosen") << "胃切除術" << 1 << QVector<bool>{} << QStringList{} << true;
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(int, surgeon);
        QFETCH(QVector<bool>, answers);
        QFETCH(QStringList, messages);
        QFETCH(bool, saved);
        MessageRecorder rec;
        // Set before the click, because the question is asked and answered while the click is
        // being handled.
        rec.answers = answers;
        TFrmUpdKanope e;
        openEditor(e);
        e.edtOPENM->setText(name);
        e.cmbOPEDR1->setCurrentIndex(surgeon);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        QCOMPARE(Count(QStringLiteral("D_KANOPE"), QStringLiteral("TRUE")), saved ? 1 : 0);
        // Folds both numbers into one value: ONO 1 and RNO 1 give 1 * 10 + 1 = 11.
        if (saved)
            QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"ONO\" * 10 + \"RNO\" FROM \"KORU\".\"D_KANOPE\"")).toInt(), 11);
    }

    void unchangedSaveWritesNothing()
    {
        MessageRecorder rec;
        // dr1 is valid on this date and the second surgeon is blank, so opening the row alters
        // nothing and the save finds no difference.
        insertOperation(1, 1, QStringLiteral("20240801"), QStringLiteral("dr1"), QString());
        TFrmUpdKanope e;
        openEditor(e, 1, 1);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("変更された項目がありません。")});
        // Counts rows whatever their DELKBN, so a new version beside a retired one would show up
        // as 2.
        QCOMPARE(Count(QStringLiteral("D_KANOPE"), QStringLiteral("TRUE")), 1);
    }

    void doctorSearchFillsItsList_data()
    {
        // Button and list are object names looked up with findChild. The names alone do not tell
        // which button serves which list, so each row pins one pair.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QString>("expected");
        QTest::newRow("assistant 2") << "BitBtn2"
                                     << "cmbJYO2"
                                     << "医師一"
                                     << "dr1";
        QTest::newRow("surgeon 2") << "bbtnSrcDr2"
                                   << "cmbOPEDR2"
                                   << "医師一"
                                   << "dr1";
        // The search itself finds dr2, but the editor's list for 2024-08-01 does not hold him, so
        // the assistant stays blank.
        QTest::newRow("doctor outside the period") << "BitBtn1"
                                                   << "cmbJYO1"
                                                   << "医師二"
                                                   << "";
    }
    void doctorSearchFillsItsList()
    {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(QString, kana);
        QFETCH(QString, expected);
        MessageRecorder rec;
        TFrmUpdKanope e;
        openEditor(e);
        // Puts the operation after dr2's last day and inside dr1's period, which decides the
        // expected values.
        changeDate(e, QDate(2024, 8, 1));
        // The handler must be registered before the click, since the click does not return until
        // the modal search window has closed.
        OnNextModal<TFrmSrcDr>(
            [kana](TFrmSrcDr* s) {
                QCOMPARE(s->cmbKA->currentText(), QStringLiteral("全て"));
                s->edtKana->setText(kana);
                QTest::mouseClick(s->bbtnSrc, Qt::LeftButton);
                QCOMPARE(s->dbgMei->RowCount(), 1);
                QTest::mouseClick(s->bbtnOk, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(e.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(e.DoctorOf(e.findChild<QComboBox*>(list)), expected);
        QCOMPARE(rec.texts(), QStringList{});
    }

    void doctorSearchByDepartment()
    {
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"DSPKBN\") VALUES (1, '外科', 0), (2, '内科', 0)"));
        // dr1 gets no department, so searching 内科 can only find dr3.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_DRKA\" (\"USERID\", \"KACD\") VALUES ('dr3', 2), ('dr2', 1)"));
        TFrmSrcDr s;
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QCOMPARE(items(s.cmbKA), (QStringList{QStringLiteral("全て"), QStringLiteral("外科"), QStringLiteral("内科")}));
        QVERIFY(!s.bbtnOk->isEnabled());
        // Index 0 is 全て, so 内科, the second department, stands at index 2.
        s.cmbKA->setCurrentIndex(2);
        QTest::mouseClick(s.bbtnSrc, Qt::LeftButton);
        QCOMPARE(s.dbgMei->RowCount(), 1);
        QCOMPARE(s.dbgMei->CurrentValue(QStringLiteral("USERID")).toString(), QStringLiteral("dr3"));
        s.cmbKA->setCurrentIndex(0);
        // No name contains a percent sign. Were it passed on as an SQL wildcard, every doctor
        // would match instead of none.
        s.edtName->setText(QStringLiteral("%"));
        QTest::mouseClick(s.bbtnSrc, Qt::LeftButton);
        QCOMPARE(s.dbgMei->RowCount(), 0);
        QVERIFY(!s.bbtnOk->isEnabled());
    }

    void operationSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kcode");
        QTest::addColumn<QStringList>("codes");
        // The code is matched from its start: K000 1 and K001 qualify, K100 and K718 do not.
        QTest::newRow("K00 begins") << ""
                                    << "K00" << QStringList{"K000 1", "K001"};
        // K100 contains 100 but does not begin with it.
        QTest::newRow("100 is not a beginning") << ""
                                                << "100" << QStringList{};
        // 切 stands inside both 皮膚切開術 and 虫垂切除術, so the name is matched at any position.
        QTest::newRow("name anywhere") << "切"
                                       << "" << QStringList{"K001", "K718"};
    }
    void operationSearch()
    {
        QFETCH(QString, name);
        QFETCH(QString, kcode);
        QFETCH(QStringList, codes);
        TFrmUpdKanope e;
        openEditor(e);
        OnNextModal<TFrmSrcOpe>(
            [name, kcode, codes](TFrmSrcOpe* s) {
                s->edtName->setText(name);
                s->edtKCODE->setText(kcode);
                QTest::mouseClick(s->bbtnSrc, Qt::LeftButton);
                QStringList got;
                for (int r = 0; r < s->dbgMei->RowCount(); ++r)
                    got << s->dbgMei->RowSet().value(r, QStringLiteral("KCODE")).toString();
                // The expected codes are listed in sorted order; sorting here keeps the test
                // independent of the order in the grid.
                got.sort();
                QCOMPARE(got, codes);
                // Holds for the empty result too, unlike the doctor search, whose OK button is
                // disabled when nothing was found.
                QCOMPARE(s->bbtnOk->isEnabled(), true);
                QTest::mouseClick(s->bbtnOk, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(e.sbSrcOpe, Qt::LeftButton);
        if (!codes.isEmpty()) {
            // Which of the found rows is current is left open; the editor only has to receive one
            // of them, with its name.
            QVERIFY(codes.contains(e.edtKCODE->text()));
            QVERIFY(!e.edtOPENM->text().isEmpty());
        } else {
            QCOMPARE(e.edtKCODE->text(), QString());
        }
    }

    void listChangeAndDelete()
    {
        MessageRecorder rec;
        // Operation 1 has the later date, so finding it first below shows that the list goes by
        // number and not by ascending date.
        insertOperation(1, 1, QStringLiteral("20240801"), QStringLiteral("dr1"), QString());
        insertOperation(2, 1, QStringLiteral("20240701"), QStringLiteral("dr3"), QString());
        TFrmMntKanope list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.lblSEX->text(), QStringLiteral("女性"));
        QCOMPARE(list.lblBIRTH->text(), QStringLiteral("1989/1/8 (平成1年1月8日)"));
        // Sorted by number at first.
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("ONO")).toInt(), 1);
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("OPEDR1NM")).toString(), QStringLiteral("医師一"));
        // The change is saved as RNO 2 of operation 1, and the list then has to stand on that new
        // version.
        ViaButton<TFrmUpdKanope>(list.bbtnUpdate, [](TFrmUpdKanope* e) {
            e->memCOMM->setPlainText(QStringLiteral("術後経過良好"));
            QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
        });
        // Five digits of ONO followed by four of RNO: 00001 and 0002.
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("SKEY")).toString(), QStringLiteral("000010002"));
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("COMM")).toString(), QStringLiteral("術後経過良好"));
        rec.answers = {true};
        QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
        // The recorder was never cleared, so this also shows that opening the list and saving the
        // change gave no message.
        QCOMPARE(rec.texts(),
            QStringList{QStringLiteral("削除前に印刷した退院サマリがあった場合、今後の印刷と差異が出てしまいます。\r\n"
                                       "「虫垂切除術」を削除してよろしいですか？")});
        QCOMPARE(Count(QStringLiteral("D_KANOPE"), QStringLiteral("\"DELKBN\" = 0")), 1);
        // Both versions of operation 1 carry the mark and the user: RNO 1 was retired by the
        // change, RNO 2 by the deletion. Operation 2 is the one row left.
        QCOMPARE(
            Count(QStringLiteral("D_KANOPE"), QStringLiteral("\"ONO\" = 1 AND \"DELKBN\" = 1 AND \"DELUSERID\" = 'dr1'")), 2);
        QCOMPARE(list.dbgMei->RowCount(), 1);
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRecordsKanope)
#include "test_records_kanope.moc"
