// A patient's diseases: list, edit window and the disease-name search,
// against the real database.
#include "FrmMntAllergyU.h"
#include "FrmMntDeviceU.h"
#include "FrmMntKanbyoU.h"
#include "FrmMntKanopeU.h"
#include "FrmSrcByoU.h"
#include "FrmUpdKanbyoU.h"
#include "OnsetEdit.h"
#include "RecordFixtures.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace RecordFixtures;

namespace {
// Patient number that init() registers and every helper here writes rows for. It is 64-bit because
// the windows' FID takes numbers of that width in patientNumberChecks.
const qint64 kPatient = 1001;

// Fills the edit window with a full-date onset and a free-text name.
void fillFree(TFrmUpdKanbyo* e, const QString& name)
{
    // A click toggles the box, so it is made only while the box is clear. Clicking a box already
    // ticked would turn free text off again.
    if (!e->cbFree->isChecked())
        QTest::mouseClick(e->cbFree, Qt::LeftButton);
    e->edtBYONM->setText(name);
    e->onset->nedtHY->setText(QStringLiteral("2020"));
    // List positions equal the month and day numbers, because position 0 is taken by an entry for
    // an unknown part. Positions 5 and 3 with the year 2020 are therefore stored as 20200503.
    e->onset->cmbHM->setCurrentIndex(5);
    e->onset->cmbHD->setCurrentIndex(3);
}

// Writes a disease row straight into the table, past the edit window and its checks, so a test can
// start from any revision or deletion state. BNO numbers the disease within the patient, RNO its
// revision, and DELKBN 1 marks a superseded or deleted row. An empty bkno makes it a free-text
// disease. The texts are pasted into the SQL, so they must not contain a single quote.
void insertDisease(int bno, int rno, int delkbn, const QString& name, const QString& bkno = QString())
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\", \"BNO\", \"RNO\", \"ADDDTE\", \"BKNO\","
                                " \"DISTKBN\", \"BYONM\", \"HJIKI\", \"ENDDTE\", \"TENKI\", \"BIKO\", \"DELKBN\")"
                                " VALUES (%1, %2, %3, TO_TIMESTAMP('20240110', 'YYYYMMDD'), '%4', 0, '%5', '20200503',"
                                " TO_TIMESTAMP('18991230', 'YYYYMMDD'), 0, '', %6)")
                     .arg(kPatient)
                     .arg(bno)
                     .arg(rno)
                     .arg(bkno, name)
                     .arg(delkbn));
}

// Stores a discharge summary for the patient that refers to disease bno. The link row holds BNO
// but no RNO, so it still applies after the disease gets a new revision. kflg 1 makes the summary
// a completed one.
void summaryUsing(int kno, int bno, int kflg, int delkbn = 0, int actkbn = 1)
{
    // The arguments fill the placeholders in column order, which differs from the parameter order:
    // actkbn and delkbn come before the patient and kflg. Swapping two of them would still
    // compile, as all are numbers.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"ID\","
                                " \"KFLG\") VALUES (%1, 1, %2, %3, %4, %5)")
                     .arg(kno)
                     .arg(actkbn)
                     .arg(delkbn)
                     .arg(kPatient)
                     .arg(kflg));
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\", \"VERNO\", \"BNO\", \"SNO\") VALUES (%1, 1, %2, 1)")
                     .arg(kno)
                     .arg(bno));
}

// Condenses the disease table into one string of BNO/RNO/DELKBN groups in key order. For example
// "1/1/1 1/2/0" is disease 1 with its first revision superseded and its second one live. The where
// text goes into the SQL as it is. A query that fails gives an empty string, just like an empty
// table.
QString rows(const QString& where = QStringLiteral("TRUE"))
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ADOCPOST")));
    q.exec(QStringLiteral("SELECT \"BNO\", \"RNO\", \"DELKBN\" FROM \"KORU\".\"D_KANBYO\" WHERE %1"
                          " ORDER BY \"BNO\", \"RNO\"")
               .arg(where));
    while (q.next())
        out << QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    return out.join(QLatin1Char(' '));
}

// Opens the edit window on the stored disease (bno, rno).
void openDisease(TFrmUpdKanbyo& e, int bno, int rno)
{
    // The keys must be set before show(), since the tests expect the stored disease to be loaded
    // once the window is up.
    e.FID = kPatient;
    e.FBNO = bno;
    e.FRNO = rno;
    e.show();
    // A failed QVERIFY returns from this helper only, so the calling test would carry on after the
    // failure is recorded.
    QVERIFY(QTest::qWaitForWindowExposed(&e));
}

// Fixes the window type for ViaButton, so a test passes just the button and what to do in the edit
// window. Checks on the open window belong inside act; checks on the list follow after the call.
void viaList(QPushButton* button, std::function<void(TFrmUpdKanbyo*)> act) { ViaButton<TFrmUpdKanbyo>(button, act); }
}

// Drives the real windows by clicks and then compares three things: the messages raised, the rows
// stored and what the list shows. The tests share one database and one login, and rely on init()
// for a known starting state. They pin the revision scheme above all: a change adds a row with the
// next RNO and flags the old one, while a deletion only flags.
class TestRecordsKanbyo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before all tests. The login matters later, because saved and deleted rows are
        // expected to carry dr1 as their user.
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"));
    }

    // Qt Test calls this before each test function and before each row of a data-driven one, so no
    // case sees rows left by another. Disease numbers start again from 1 for the same reason.
    void init()
    {
        TestDb::Truncate({QStringLiteral("M_KANJA"), QStringLiteral("D_KANBYO"), QStringLiteral("M_NMAIN"),
            QStringLiteral("D_TAIYOU"), QStringLiteral("D_TAIBYO"), QStringLiteral("M_USER")});
        Patient(kPatient);
        // Gives the logged-in user a name record, which the list needs to show 医師一 instead of the
        // bare dr1 in its INSUNM column.
        Doctor(QStringLiteral("dr1"), QStringLiteral("医師一"), QStringLiteral("20000101"), QStringLiteral("20991231"));
        // The three names are picked for the search tests. Two codes begin with A0 and one does
        // not, while 09 occurs inside A009 and B009 but begins neither.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (\"BKNO\", \"BYONM\", \"BYOKANA\", \"ICD102013\","
                                    " \"BCHGCD\") VALUES ('20050001', 'コレラ', 'コレラ', 'A009', 'AB12'),"
                                    " ('20050002', '腸チフス', 'チョウチフス', 'A010', 'AB13'),"
                                    " ('20050003', '疱疹', 'ホウシン', 'B009', 'AB14')"));
    }

    void headerAndFirstSave()
    {
        // Must exist before the windows are used, so that messages raised on the way are
        // collected. An empty list at the end shows that the save asked and complained about
        // nothing.
        MessageRecorder rec;
        TFrmMntKanbyo list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.lblKNJNAME->text(), QStringLiteral("記録　太郎"));
        QCOMPARE(list.lblSEX->text(), QStringLiteral("男性"));
        QCOMPARE(list.lblBIRTH->text(), QStringLiteral("1950/3/5 (昭和25年3月5日)"));
        QVERIFY(!list.lblAGE->text().isEmpty());
        viaList(list.bbtnInsert, [](TFrmUpdKanbyo* e) {
            QCOMPARE(e->bbtnInsert->text(), QStringLiteral("　登　録"));
            QCOMPARE(e->lblID->text(), QString::number(kPatient));
            // The two leading blanks are there on purpose: the stored name is compared without
            // them further down, so the save has to trim.
            fillFree(e, QStringLiteral("  胃潰瘍"));
            QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
            // After a first save the window holds the numbers it was given, so the caller can tell
            // which row was written.
            QCOMPARE(e->FBNO, 1);
            QCOMPARE(e->FRNO, 1);
        });
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(rows(), QStringLiteral("1/1/0"));
        // In standard SQL, joining with a NULL gives NULL, so this also proves that the code of a
        // free-text disease is stored as an empty string.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"BYONM\" || '|' || \"BKNO\" || '|' || \"HJIKI\" || '|' ||"
                                               " \"INSUSERID\" FROM \"KORU\".\"D_KANBYO\""))
                     .toString(),
            QStringLiteral("胃潰瘍||20200503|dr1"));
        QCOMPARE(list.dbgMei->RowCount(), 1);
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("HJIKINM")).toString(), QStringLiteral("2020年05月03日"));
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("INSUNM")).toString(), QStringLiteral("医師一"));
    }

    void historyAfterChangeAndDelete()
    {
        MessageRecorder rec;
        insertDisease(1, 1, 0, QStringLiteral("胃炎"));
        insertDisease(2, 1, 0, QStringLiteral("腸炎"));
        TFrmMntKanbyo list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Change disease 1 twice: (1,1) -> (1,2) -> (1,3).
        for (int i = 0; i < 2; ++i) {
            // Change works on the current grid row, so disease 1 is selected anew on each pass
            // instead of trusting where the reload left the cursor.
            list.dbgMei->Locate(QStringLiteral("BNO"), 1);
            viaList(list.bbtnUpdate, [i](TFrmUpdKanbyo* e) {
                QCOMPARE(e->bbtnInsert->text(), QStringLiteral("　修　正"));
                QCOMPARE(e->edtBYONM->text(), i == 0 ? QStringLiteral("胃炎") : QStringLiteral("胃炎%1").arg(i));
                e->edtBYONM->setText(QStringLiteral("胃炎%1").arg(i + 1));
                QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
            });
            // The list must stand on the new revision after the window closes: RNO 2 after the
            // first pass (i = 0) and RNO 3 after the second.
            QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("RNO")).toInt(), i + 2);
        }
        QCOMPARE(rows(), QStringLiteral("1/1/1 1/2/1 1/3/0 2/1/0"));
        // Both superseded revisions of disease 1 must record who replaced them and when, just as a
        // deleted row would.
        QCOMPARE(Count(QStringLiteral("D_KANBYO"),
                     QStringLiteral("\"DELKBN\" = 1 AND \"DELUSERID\" = 'dr1'"
                                    " AND \"DELDTM\" IS NOT NULL")),
            2);
        // Delete disease 2; the next new disease still takes number 3.
        list.dbgMei->Locate(QStringLiteral("BNO"), 2);
        // Queues the Yes for the confirmation question that the next click raises.
        rec.answers = {true};
        QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("「腸炎」を削除してよろしいですか？")});
        // Deleting sets DELKBN on 2/1 and adds no revision, unlike a change. The row stays in the
        // table and so keeps number 2 in use.
        QCOMPARE(rows(), QStringLiteral("1/1/1 1/2/1 1/3/0 2/1/1"));
        QCOMPARE(list.dbgMei->RowCount(), 1);
        viaList(list.bbtnInsert, [](TFrmUpdKanbyo* e) {
            fillFree(e, QStringLiteral("肺炎"));
            QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
        });
        QCOMPARE(rows(QStringLiteral("\"DELKBN\" = 0")), QStringLiteral("1/3/0 3/1/0"));
        // History rows are listed on request, and refuse change and deletion.
        list.cbRireki->click();
        // Five rows are the two superseded revisions of disease 1, its live third one, the deleted
        // disease 2 and the new disease 3.
        QCOMPARE(list.dbgMei->RowCount(), 5);
        QVERIFY(list.dbgMei->Locate(QStringLiteral("SKEY"), QStringLiteral("000020001")));
        QCOMPARE(list.dbgMei->MarkColour(list.dbgMei->CurrentRow(), false), std::optional<QColor>(KoruColor::Silver()));
        // Drops the deletion question collected earlier, so that the comparison below sees just
        // the two refusals.
        rec.clear();
        // The cursor is still on the silver history row. Both buttons must stop with a message
        // there: no edit window opens and no confirmation is asked.
        QTest::mouseClick(list.bbtnUpdate, Qt::LeftButton);
        QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(),
            (QStringList{QStringLiteral("履歴情報は修正できません。"), QStringLiteral("履歴情報は削除できません。")}));
    }

    // A new disease takes the highest number used so far plus one, deleted rows included. With 1
    // live and 3 deleted the result is 4; filling the gap would give 2, and counting only live
    // rows would also give 2.
    void newDiseaseNumberCountsDeletedRows()
    {
        insertDisease(1, 1, 0, QStringLiteral("胃炎"));
        insertDisease(3, 1, 1, QStringLiteral("消えた病名"));
        TFrmUpdKanbyo e;
        e.FID = kPatient;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        fillFree(&e, QStringLiteral("新しい病名"));
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QCOMPARE(e.FBNO, 4);
        QCOMPARE(e.FRNO, 1);
    }

    void freeTextAndMasterDisease()
    {
        MessageRecorder rec;
        {
            TFrmUpdKanbyo e;
            e.FID = kPatient;
            e.show();
            QVERIFY(QTest::qWaitForWindowExposed(&e));
            // A new disease starts in master mode, where the name comes from the search and cannot
            // be typed.
            QVERIFY(e.edtBYONM->isReadOnly());
            // The action has to be set up before the click, because the click does not return
            // until the modal search window has closed.
            OnNextModal<TFrmSrcByo>(
                [](TFrmSrcByo* s) {
                    s->edtICD10->setText(QStringLiteral("A00"));
                    QTest::mouseClick(s->bbtnSrc, Qt::LeftButton);
                    // A00 begins only A009 among the three master codes, so one row is found and
                    // OK takes it without a selection step.
                    QCOMPARE(s->dbgMei->RowCount(), 1);
                    QTest::mouseClick(s->bbtnOk, Qt::LeftButton);
                },
                5000, AfterAct::Reject);
            QTest::mouseClick(e.sbSrcByo, Qt::LeftButton);
            QCOMPARE(e.edtBYONM->text(), QStringLiteral("コレラ"));
            QCOMPARE(e.lblICD10->text(), QStringLiteral("A009"));
            QCOMPARE(e.lblBKNO->text(), QStringLiteral("20050001"));
            // Marks the onset as unknown, which allows the save without a year, month or day and
            // is stored as 00000000.
            e.onset->cbHJIKIH->click();
            QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
            QCOMPARE(e.result(), int(QDialog::Accepted));
        }
        {
            TFrmUpdKanbyo e;
            e.FID = kPatient;
            e.show();
            QVERIFY(QTest::qWaitForWindowExposed(&e));
            fillFree(&e, QStringLiteral("自由記載病名"));
            QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
            QCOMPARE(e.result(), int(QDialog::Accepted));
        }
        QCOMPARE(
            TestDb::Scalar(QStringLiteral("SELECT \"BKNO\" || '|' || \"HJIKI\" FROM \"KORU\".\"D_KANBYO\" WHERE \"BNO\" = 1"))
                .toString(),
            QStringLiteral("20050001|00000000"));
        // The brackets make an empty code visible and tell it apart from NULL, which would turn
        // the whole joined value into NULL.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT '[' || \"BKNO\" || ']' FROM \"KORU\".\"D_KANBYO\" WHERE \"BNO\" = 2"))
                     .toString(),
            QStringLiteral("[]"));
        // Reopened: the free-text one is free with no code; the master one
        // shows the master's current code without a new disease row.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_NMAIN\" SET \"ICD102013\" = 'A001' WHERE \"BKNO\" = '20050001'"));
        TFrmUpdKanbyo free;
        free.FID = kPatient;
        free.FBNO = 2;
        free.FRNO = 1;
        free.show();
        QVERIFY(QTest::qWaitForWindowExposed(&free));
        QVERIFY(free.cbFree->isChecked());
        QVERIFY(!free.edtBYONM->isReadOnly());
        QCOMPARE(free.lblICD10->text(), QString());
        TFrmMntKanbyo list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.dbgMei->Locate(QStringLiteral("BNO"), 1));
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("ICD102013")).toString(), QStringLiteral("A001"));
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("HJIKINM")).toString(), QStringLiteral("不明"));
        QCOMPARE(Count(QStringLiteral("D_KANBYO"), QStringLiteral("TRUE")), 2);
        QCOMPARE(rec.texts(), QStringList{});
    }

    // Switching a master disease to free text must clear its BKNO. Otherwise コレラ疑い would still be
    // linked to the code of コレラ.
    void freeTextOverAMasterNameDropsTheCode()
    {
        MessageRecorder rec;
        insertDisease(1, 1, 0, QStringLiteral("コレラ"), QStringLiteral("20050001"));
        TFrmUpdKanbyo e;
        openDisease(e, 1, 1);
        QVERIFY(!e.cbFree->isChecked());
        fillFree(&e, QStringLiteral("コレラ疑い"));
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{});
        // The change leaves two rows behind, the superseded 1/1 and the live 1/2. The filter picks
        // the live one, since a single value is read.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"BYONM\" || '[' || \"BKNO\" || ']' FROM \"KORU\".\"D_KANBYO\""
                                               " WHERE \"DELKBN\" = 0"))
                     .toString(),
            QStringLiteral("コレラ疑い[]"));
    }

    // Each refused case breaks one rule and keeps the rest valid, so the message expected is the
    // only one possible. For month and day, -1 means nothing chosen and 0 the entry for an unknown
    // part. An empty message marks a case that must be saved.
    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("message");
        const QDate none;
        // Mixes a full-width and a half-width blank, as trimming only one kind would let this name
        // through.
        QTest::newRow("name of blanks") << "　 " << 2020 << 5 << 3 << none << "病名未入力です。";
        QTest::newRow("year 1899") << "胃炎" << 1899 << 5 << 3 << none << "発生時期（年）は西暦で正しく入力してください。";
        QTest::newRow("no month") << "胃炎" << 2020 << -1 << -1 << none << "発生時期（月）を選択してください。";
        QTest::newRow("no day") << "胃炎" << 2020 << 5 << -1 << none << "発生時期（日）を選択してください。";
        QTest::newRow("february 30") << "胃炎" << 2021 << 2 << 30 << none << "発生時期が正しい日付ではありません。";
        // Together with the last row this fixes the limit: an end on 2 May is refused for an onset
        // on 3 May, while an end on 3 May itself is accepted.
        QTest::newRow("end before onset") << "胃炎" << 2020 << 5 << 3 << QDate(2020, 5, 2)
                                          << "発生時期が終了日より大きくなっています。";
        // With the day unknown, the first of the month is already late enough: the encoded onset
        // 20200500 is not above 20200501.
        QTest::newRow("end in the onset month") << "胃炎" << 2020 << 5 << 0 << QDate(2020, 5, 1) << "";
        QTest::newRow("end on the onset day") << "胃炎" << 2020 << 5 << 3 << QDate(2020, 5, 3) << "";
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, end);
        QFETCH(QString, message);
        MessageRecorder rec;
        TFrmUpdKanbyo e;
        e.FID = kPatient;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Sets a valid onset first; the lines below then replace year, month and day with those of
        // the case.
        fillFree(&e, name);
        e.onset->nedtHY->setText(QString::number(year));
        e.onset->cmbHM->setCurrentIndex(month);
        e.onset->cmbHD->setCurrentIndex(day);
        // An invalid date stands for no end date, and the picker is then left as the window set
        // it.
        if (end.isValid()) {
            e.dtpENDDTE->SetChecked(true);
            e.dtpENDDTE->SetDate(end);
        }
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        // A refusal must leave the table empty and the window open for correction, while an
        // accepted case writes one row and closes the window.
        QCOMPARE(Count(QStringLiteral("D_KANBYO"), QStringLiteral("TRUE")), message.isEmpty() ? 1 : 0);
        QCOMPARE(e.isVisible(), !message.isEmpty());
    }

    // Saving without a change must not add a revision, or the history would fill with identical
    // rows. The fixture row has a master code, so the window opens in master mode and finds A009
    // through the master.
    void unchangedSaveWritesNothing()
    {
        MessageRecorder rec;
        insertDisease(1, 1, 0, QStringLiteral("胃炎"), QStringLiteral("20050001"));
        TFrmUpdKanbyo e;
        openDisease(e, 1, 1);
        QVERIFY(!e.cbFree->isChecked());
        QCOMPARE(e.lblICD10->text(), QStringLiteral("A009"));
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("変更された項目がありません。")});
        QCOMPARE(rows(), QStringLiteral("1/1/0"));
    }

    // Only a completed summary (kflg 1) leads to the question, and No must leave the row as it
    // was. In the last case the answer is not used, because nothing is asked.
    void completedSummaryAsksBeforeChange_data()
    {
        QTest::addColumn<int>("kflg");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("after");
        QTest::newRow("completed, No") << 1 << false << true << "1/1/0";
        QTest::newRow("completed, Yes") << 1 << true << true << "1/1/1 1/2/0";
        QTest::newRow("not completed") << 0 << false << false << "1/1/1 1/2/0";
    }
    void completedSummaryAsksBeforeChange()
    {
        QFETCH(int, kflg);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, after);
        MessageRecorder rec;
        rec.answers = {answer};
        insertDisease(1, 1, 0, QStringLiteral("胃炎"));
        summaryUsing(7, 1, kflg);
        TFrmUpdKanbyo e;
        e.FID = kPatient;
        e.FBNO = 1;
        e.FRNO = 1;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Changes the outcome so that there is something to save. An untouched window would stop
        // at the message about no changed items and not reach the summary question.
        e.cmbTENKI->setCurrentIndex(1);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        const QString question
            = QStringLiteral("本病名を使用して作成した完成済の退院サマリがあります。\r\n"
                             "修正により過去に印刷したサマリと内容に差異が出る可能性がありますがよろしいですか？");
        QCOMPARE(rec.texts(), asked ? QStringList{question} : QStringList{});
        QCOMPARE(rows(), after);
    }

    // Deletion is stricter than change: the summary here is not completed, and in one case is even
    // deleted, yet it still blocks.
    void deletionRefusedWhileAnySummaryUsesIt_data()
    {
        QTest::addColumn<int>("delkbn");
        QTest::newRow("live summary") << 0;
        QTest::newRow("deleted summary") << 1;
    }
    void deletionRefusedWhileAnySummaryUsesIt()
    {
        QFETCH(int, delkbn);
        MessageRecorder rec;
        insertDisease(1, 1, 0, QStringLiteral("胃炎"));
        // The deleted summary is also stored as inactive (actkbn 0), so neither flag may hide it
        // from the check.
        summaryUsing(42, 1, 0, delkbn, delkbn == 1 ? 0 : 1);
        TFrmMntKanbyo list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
        // The refusal is the sole message, so the check comes before the confirmation question. It
        // names 42, the KNO of the blocking summary.
        QCOMPARE(
            rec.texts(), QStringList{QStringLiteral("本病名を使用して作成した退院サマリがあるため削除できません[管理番号:42]")});
        QCOMPARE(rows(), QStringLiteral("1/1/0"));
    }

    // Both ways of writing must notice that the revision they started from is no longer the live
    // one.
    void anotherWorkstationChangedTheRow_data()
    {
        QTest::addColumn<bool>("viaDelete");
        QTest::newRow("save") << false;
        QTest::newRow("delete") << true;
    }
    void anotherWorkstationChangedTheRow()
    {
        QFETCH(bool, viaDelete);
        MessageRecorder rec;
        insertDisease(1, 1, 0, QStringLiteral("胃炎"));
        TFrmMntKanbyo list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The other workstation supersedes (1,1) with (1,2) meanwhile.
        auto otherSaves = [] {
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_KANBYO\" SET \"DELKBN\" = 1 WHERE \"BNO\" = 1 AND \"RNO\" = 1"));
            insertDisease(1, 2, 0, QStringLiteral("胃炎（他端末）"));
        };
        if (viaDelete) {
            // The list was read before the other workstation saved.
            list.dbgMei->setFocus();
            otherSaves();
            QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
            // The question still names 胃炎, taken from the outdated list. The conflict is reported
            // only after the confirmation, when the stored row is looked at again.
            QCOMPARE(rec.texts(),
                (QStringList{QStringLiteral("「胃炎」を削除してよろしいですか？"), RecordHistory::StaleDeleteMessage()}));
        } else {
            viaList(list.bbtnUpdate, [&](TFrmUpdKanbyo* e) {
                // Runs while the edit window is already open on revision 1, so the save is based
                // on a row that has been superseded since.
                otherSaves();
                e->edtBYONM->setText(QStringLiteral("胃炎（当端末）"));
                e->cbFree->setChecked(true);
                QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
                QVERIFY(e->isVisible());
                // The refused save must not move the window on to another revision; it stays open
                // with the user's input.
                QCOMPARE(e->FRNO, 1);
            });
            QCOMPARE(rec.texts(), QStringList{RecordHistory::StaleSaveMessage()});
        }
        QCOMPARE(rows(), QStringLiteral("1/1/1 1/2/0"));
        // A refusal has to end the transaction it started. One left open would make the next save
        // fail as busy, as busyConnectionRefusesTheSave shows.
        QVERIFY(!dmMAIN->inTransaction());
        // Either refusal leaves the list showing what is stored now.
        QCOMPARE(list.dbgMei->RowCount(), 1);
        // RNO 2 is the other workstation's revision, so the list must have been read again even
        // though nothing was saved from here.
        QCOMPARE(list.dbgMei->RowSet().value(0, QStringLiteral("RNO")).toInt(), 2);
    }

    void busyConnectionRefusesTheSave()
    {
        MessageRecorder rec;
        TFrmUpdKanbyo e;
        e.FID = kPatient;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        fillFree(&e, QStringLiteral("胃炎"));
        {
            // Keeps a transaction open on the shared connection during the click. The save must
            // refuse instead of joining it, since its rows would then depend on how that other
            // transaction ends. The block closes the guard before the rows are counted.
            TransactionGuard open;
            QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        }
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("データ使用中のため登録できません。")});
        QVERIFY(e.isVisible());
        QCOMPARE(Count(QStringLiteral("D_KANBYO"), QStringLiteral("TRUE")), 0);
    }

    // 0 stands for no number entered, and 999 for one that is not registered, since init() creates
    // only patient 1001.
    void patientNumberChecks_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << qint64(0) << "患者ID未入力です。";
        QTest::newRow("unknown") << qint64(999) << "不正な患者IDです。";
    }
    void patientNumberChecks()
    {
        QFETCH(qint64, id);
        QFETCH(QString, message);
        MessageRecorder rec;
        TFrmMntKanbyo list;
        list.FID = id;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.lblSEX->text(), QString());
        QVERIFY(!list.bbtnPrint->isEnabled());
        QTest::mouseClick(list.bbtnInsert, Qt::LeftButton);
        // One message in total means that opening the list with a bad number is silent; the
        // complaint comes when a disease is to be added.
        QCOMPARE(rec.texts(), QStringList{message});
        // Typing a valid number and leaving the field shows the patient.
        list.nedtID->setText(QString::number(kPatient));
        // setText() does not raise editingFinished, so leaving the field is imitated by raising
        // the signal by hand.
        emit list.nedtID->editingFinished();
        QCOMPARE(list.lblSEX->text(), QStringLiteral("男性"));
    }

    // isVisible() is true only if the parent window is visible too, so the window has to be shown
    // before these checks mean anything.
    void onsetInputRules()
    {
        TFrmUpdKanbyo e;
        e.FID = kPatient;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        TOnsetEdit* o = e.onset;
        // An unknown month hides the day list and both labels, because a day means nothing without
        // its month.
        o->cmbHM->setCurrentIndex(0);
        QVERIFY(!o->cmbHD->isVisible() && !o->lblHM->isVisible() && !o->lblHD->isVisible());
        o->cmbHM->setCurrentIndex(5);
        // With a month chosen but the day unknown, the day list stays and only the label behind it
        // goes.
        o->cmbHD->setCurrentIndex(0);
        QVERIFY(o->cmbHD->isVisible() && o->lblHM->isVisible() && !o->lblHD->isVisible());
        o->cmbHD->setCurrentIndex(3);
        QVERIFY(o->lblHD->isVisible());
        o->cbHJIKIH->click();
        QVERIFY(!o->nedtHY->isEnabled() && !o->cmbHM->isEnabled() && !o->cmbHD->isEnabled());
        // The unknown box wins over the fields: 2020-style input left in them must not reach the
        // encoded value.
        QCOMPARE(o->Encoded(), QStringLiteral("00000000"));
        o->cbHJIKIH->click();
        QVERIFY(o->nedtHY->isEnabled());
        // A stored year-and-month onset comes back with the day list showing 頃.
        o->Decode(QStringLiteral("20200500"));
        QCOMPARE(o->nedtHY->text(), QStringLiteral("2020"));
        QCOMPARE(o->cmbHM->currentText(), QStringLiteral("5"));
        QCOMPARE(o->cmbHD->currentText(), QStringLiteral("頃"));
        QVERIFY(!o->lblHD->isVisible());
        // Choosing another month shows the day's label again.
        o->cmbHM->setCurrentIndex(7);
        QVERIFY(o->lblHM->isVisible() && o->cmbHD->isVisible() && o->lblHD->isVisible());
    }

    void openersShowTheListForThePatient_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("diseases") << "FrmMntKanbyo";
        QTest::newRow("operations") << "FrmMntKanope";
        QTest::newRow("allergies") << "FrmMntAllergy";
        QTest::newRow("devices") << "FrmMntDevice";
    }
    void openersShowTheListForThePatient()
    {
        QFETCH(QString, kind);
        bool seen = false;
        // Hooks the base class, so one action serves all four list windows. It is set up before
        // ShowFor, which does not return until the window has closed. The result goes into seen,
        // which stays false if no list appears.
        OnNextModal<TRecordListBase>(
            [&](TRecordListBase* w) {
                seen = w->objectName() == kind && w->nedtID->Value() == kPatient && w->isMaximized()
                    && w->lblKNJNAME->text() == QStringLiteral("記録　太郎");
                w->close();
            },
            5000, AfterAct::Reject);
        if (kind == QLatin1String("FrmMntKanbyo"))
            TFrmMntKanbyo::ShowFor(nullptr, kPatient);
        else if (kind == QLatin1String("FrmMntKanope"))
            TFrmMntKanope::ShowFor(nullptr, kPatient);
        else if (kind == QLatin1String("FrmMntAllergy"))
            TFrmMntAllergy::ShowFor(nullptr, kPatient);
        else
            TFrmMntDevice::ShowFor(nullptr, kPatient);
        QVERIFY(seen);
    }

    void patientSearchFillsTheNumber()
    {
        // The search is a hook shared by all lists. It is set only while the list is constructed
        // and cleared before show(), yet the button must stay enabled, so that state is settled in
        // the constructor.
        TRecordListBase::PatientSearch() = [](QWidget*) { return kPatient; };
        TFrmMntKanbyo list;
        TRecordListBase::PatientSearch() = nullptr;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.bbtnIdSrc->isEnabled());
        QCOMPARE(list.lblSEX->text(), QString());
        // Set again because the click looks the hook up at that moment. It is cleared afterwards
        // so that later tests do not inherit it.
        TRecordListBase::PatientSearch() = [](QWidget*) { return kPatient; };
        QTest::mouseClick(list.bbtnIdSrc, Qt::LeftButton);
        TRecordListBase::PatientSearch() = nullptr;
        QCOMPARE(list.nedtID->Value(), kPatient);
        QCOMPARE(list.lblSEX->text(), QStringLiteral("男性"));
    }

    // The code is matched from its beginning, name and reading at any position. That is why 09
    // finds nothing although two codes contain it, and チフ is found in the middle of チョウチフス. Empty
    // fields do not restrict the search.
    void searchFilters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QString>("icd");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all, by kana") << ""
                                      << ""
                                      << "" << QStringList{"コレラ", "腸チフス", "疱疹"};
        QTest::newRow("icd A0 begins") << ""
                                       << ""
                                       << "A0" << QStringList{"コレラ", "腸チフス"};
        QTest::newRow("icd 09 is not a beginning") << ""
                                                   << ""
                                                   << "09" << QStringList{};
        QTest::newRow("kana anywhere") << ""
                                       << "チフ"
                                       << "" << QStringList{"腸チフス"};
        QTest::newRow("name anywhere") << "疹"
                                       << ""
                                       << "" << QStringList{"疱疹"};
    }
    void searchFilters()
    {
        QFETCH(QString, name);
        QFETCH(QString, kana);
        QFETCH(QString, icd);
        QFETCH(QStringList, found);
        TFrmSrcByo s;
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // The window opens without searching, and OK stays disabled while there is no row to take.
        QCOMPARE(s.dbgMei->RowCount(), 0);
        QVERIFY(!s.bbtnOk->isEnabled());
        s.edtName->setText(name);
        s.edtKana->setText(kana);
        s.edtICD10->setText(icd);
        QTest::mouseClick(s.bbtnSrc, Qt::LeftButton);
        QStringList got;
        for (int r = 0; r < s.dbgMei->RowCount(); ++r)
            got << s.dbgMei->RowSet().value(r, QStringLiteral("BYONM")).toString();
        // Compares the order as well as the content: the expected lists follow the reading, コ
        // before チ before ホ.
        QCOMPARE(got, found);
        QCOMPARE(s.dbgMei->FOldField(), QStringLiteral("BYOKANA"));
    }
};

// Supplies main() with a QApplication, which the windows need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestRecordsKanbyo)
#include "test_records_kanbyo.moc"
