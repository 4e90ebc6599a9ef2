// Allergies and devices: the rules between "なし" and the other kinds,
// numbering by RNO alone, history and the two-workstation guard.
#include "FrmMntAllergyU.h"
#include "FrmMntDeviceU.h"
#include "FrmUpdAllergyU.h"
#include "FrmUpdDeviceU.h"
#include "OnsetEdit.h"
#include "RecordFixtures.h"
#include "TextTrim.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace RecordFixtures;

namespace {
// The patient that init() inserts and that the helpers below store their rows under.
const qint64 kPatient = 3003;

// Writes a row directly, past the edit window and its checks; delkbn 1 makes it a history row.
// KAFAMY is 1 and, for kinds other than 0, HJIKI is filled, so changedToNoneKeepsNoDetails can see
// both being emptied.
void allergy(int rno, int hkbn, const QString& date, const QString& allehin, int delkbn = 0)
{
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\", \"RNO\", \"HKBN\", \"ADDDTE\", \"ALLEHIN\","
                       " \"HANNOU\", \"HJIKI\", \"KAFAMY\", \"KAHOSP\", \"COMM\", \"DELKBN\") VALUES (%1, %2, %3,"
                       " TO_TIMESTAMP('%4', 'YYYYMMDD'), '%5', '', CASE WHEN %3 = 0 THEN '' ELSE '20200500' END, 1, 0, '', %6)")
            .arg(kPatient)
            .arg(rno)
            .arg(hkbn)
            .arg(date, allehin)
            .arg(delkbn));
}

// The fixed date and the comment '旧' let deviceChangeTakesThePatientsNextRno tell what a change
// carries over from the old row and what it replaces.
void device(int rno, const QString& name, int delkbn = 0)
{
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\", \"RNO\", \"ADDDTE\", \"DEVICE\", \"COMM\", \"DELKBN\")"
                       " VALUES (%1, %2, TO_TIMESTAMP('20230401', 'YYYYMMDD'), '%3', '旧', %4)")
            .arg(kPatient)
            .arg(rno)
            .arg(name)
            .arg(delkbn));
}

// Current rows as "RNO:HKBN" in RNO order, and every row as "RNO/DELKBN".
QString current(const QString& table = QStringLiteral("M_ALLERGY"))
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ADOCPOST")));
    // The device query returns a constant 0 in place of a kind, so one loop reads both tables:
    // "8:0" for M_DEVICE means only that row 8 is current. With no current row the result is an
    // empty string.
    q.exec(table == QLatin1String("M_ALLERGY")
            ? QStringLiteral("SELECT \"RNO\", \"HKBN\" FROM \"KORU\".\"M_ALLERGY\" WHERE \"DELKBN\" = 0 ORDER BY \"RNO\"")
            : QStringLiteral("SELECT \"RNO\", 0 FROM \"KORU\".\"M_DEVICE\" WHERE \"DELKBN\" = 0 ORDER BY \"RNO\""));
    while (q.next())
        out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    return out.join(QLatin1Char(' '));
}

// FID and FRNO are set before show(), so the window already knows its record when it appears. FRNO
// 0 enters a new allergy, another value edits that row. The wait matters because isVisible() on a
// child widget is false as long as its window is hidden.
void open(TFrmUpdAllergy& e, int rno = 0)
{
    e.FID = kPatient;
    e.FRNO = rno;
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
}

// The index in cmbHKBN is the same number as HKBN: 0 for なし, 1 for あり, 2 for 不詳. click() toggles
// cbHJIKIH, so the helper expects it unchecked, as in a new record.
void fillPresent(TFrmUpdAllergy& e, int hkbn, const QString& substance)
{
    e.cmbHKBN->setCurrentIndex(hkbn);
    e.edtALLEHIN->setText(substance);
    e.edtHANNOU->setText(QStringLiteral("蕁麻疹"));
    e.onset->cbHJIKIH->click();
    e.cbKAHOSP->setChecked(true);
}
}

// Works the real edit and list windows with mouse clicks against a test database, then compares
// three things: the messages shown, the rows left current and the state of the window. A save
// never overwrites a row; it marks the old one with DELKBN 1 and inserts another under a new RNO.
class TestRecordsAllergy : public QObject {
    Q_OBJECT
private slots:
    // Runs once. The user logged in here is the one that everySaveTakesTheNextRno expects in
    // DELUSERID.
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("ns1"), QStringLiteral("看護一"), 9);
    }

    // Runs before every test and every data row, so RNO counting starts from empty tables and the
    // expected numbers don't depend on the order of the tests.
    void init()
    {
        TestDb::Truncate(
            {QStringLiteral("M_KANJA"), QStringLiteral("M_ALLERGY"), QStringLiteral("M_DEVICE"), QStringLiteral("M_USER")});
        Patient(kPatient);
    }

    // Each row gives the stored allergies, the kind, substance and date entered, the prepared
    // answers, the messages expected in order, and the rows that current() returns afterwards. A
    // message listed without an answer refuses the save outright.
    void rulesBetweenNoneAndTheOthers_data()
    {
        QTest::addColumn<QString>("fixture"); // RNO:HKBN:date:substance;...
        QTest::addColumn<int>("hkbn");
        QTest::addColumn<QString>("substance");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QVector<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("after");
        const QString loss = QStringLiteral("既にアレルギーあり又は不詳で登録された情報があります。\r\n"
                                            "このまま登録した場合そのデータは失われますがよろしいですか？");
        const QString replace = QStringLiteral("現在この患者はアレルギーなしで登録されています。\r\n登録してよろしいですか？");
        const QString same = QStringLiteral("同名の対象食品・薬品等の登録があります。登録してもよろしいですか？");
        const QDate d1(2024, 1, 10), d2(2024, 3, 1);
        const QString two = QStringLiteral("1:1:20240110:卵;2:2:20240110:牛乳");
        const QString none = QStringLiteral("1:0:20240110:");
        // Rows 1 and 2 become history and the new なし row takes number 3, so "3:0" alone is
        // current. Answering No in the next case leaves both rows as they were.
        QTest::newRow("なし over two allergies, Yes")
            << two << 0 << "" << d1 << QVector<bool>{true} << QStringList{loss} << "3:0";
        QTest::newRow("なし over two allergies, No")
            << two << 0 << "" << d1 << QVector<bool>{false} << QStringList{loss} << "1:1 2:2";
        QTest::newRow("あり over なし, Yes") << none << 1 << "蕎麦" << d1 << QVector<bool>{true} << QStringList{replace} << "2:1";
        QTest::newRow("不詳 over なし, No") << none << 2 << "蕎麦" << d1 << QVector<bool>{false} << QStringList{replace} << "1:0";
        QTest::newRow("なし again, same date")
            << none << 0 << "" << d1 << QVector<bool>{} << QStringList{"既に同一登録日でアレルギーなし登録された情報があります。"}
            << "1:0";
        // Unlike the same date, which is refused, another date may replace the なし row after a
        // question that names both dates.
        QTest::newRow("なし again, other date")
            << none << 0 << "" << d2 << QVector<bool>{true} << QStringList{Allergy::ReplaceNoneQuestion(d1, d2)} << "2:0";
        QTest::newRow("不詳 without substance")
            << "" << 2 << "" << d1 << QVector<bool>{} << QStringList{"対象食品・薬品等未入力です。"} << "";
        QTest::newRow("same substance, No") << two << 1 << "卵" << d1 << QVector<bool>{false} << QStringList{same} << "1:1 2:2";
        // The なし row is history here, so it raises no question. An allergy with a different
        // substance is added beside the current one instead of replacing it: "2:1 3:1".
        QTest::newRow("once なし, now allergies") << QStringLiteral("1:0:20230101:#;2:1:20240110:卵") << 1 << "蕎麦" << d1
                                                  << QVector<bool>{} << QStringList{} << "2:1 3:1";
        QTest::newRow("no kind") << "" << -1 << "" << d1 << QVector<bool>{} << QStringList{"アレルギー・不適応反応未選択です。"}
                                 << "";
    }
    void rulesBetweenNoneAndTheOthers()
    {
        QFETCH(QString, fixture);
        QFETCH(int, hkbn);
        QFETCH(QString, substance);
        QFETCH(QDate, date);
        QFETCH(QVector<bool>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QString, after);
        // Empty parts are skipped between rows, so an empty fixture stores nothing, but kept
        // between fields: "1:0:20240110:" still has a fourth, empty field, and f[3] exists.
        for (const QString& r : fixture.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList f = r.split(QLatin1Char(':'));
            // "#" marks a history row.
            allergy(f[0].toInt(), f[1].toInt(), f[2], f[3] == QLatin1String("#") ? QString() : f[3],
                f[3] == QLatin1String("#") ? 1 : 0);
        }
        // The recorder and its answers have to be in place before the click, because the messages
        // come up while the save is running.
        MessageRecorder rec;
        rec.answers = answers;
        TFrmUpdAllergy e;
        open(e);
        QVERIFY(!e.grpAlle->isVisible());
        e.dtpADDDTE->SetDate(date);
        // Kind 0 and "nothing selected" (-1) take no details, and grpAlle has to stay hidden for
        // both.
        if (hkbn > 0)
            fillPresent(e, hkbn, substance);
        else
            e.cmbHKBN->setCurrentIndex(hkbn);
        QCOMPARE(e.grpAlle->isVisible(), hkbn > 0);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        QCOMPARE(current(), after);
        // Holds for refused and declined saves as well: none may leave a transaction open for the
        // next one.
        QVERIFY(!dmMAIN->inTransaction());
    }

    void noneRecordInTheListHeader()
    {
        MessageRecorder rec;
        allergy(1, 1, QStringLiteral("20240110"), QStringLiteral("卵"));
        allergy(2, 2, QStringLiteral("20240110"), QStringLiteral("牛乳"));
        TFrmMntAllergy list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(!list.lblAlle->isVisible());
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("KAFAMYMK")).toString(), QStringLiteral("〇"));
        // The click returns only after the edit window has closed, so the lambda does its work
        // during the click, and the lines after it see the list already reloaded.
        ViaButton<TFrmUpdAllergy>(list.bbtnInsert, [](TFrmUpdAllergy* e) {
            e->dtpADDDTE->SetDate(QDate(2024, 5, 6));
            e->cmbHKBN->setCurrentIndex(0);
            QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
        });
        // The one message is the question about losing the two allergies. No answer is prepared
        // for it here, and the save still goes through.
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(list.lblAlle->isVisible());
        QCOMPARE(list.lblInsDte->text(), QStringLiteral("登録日：2024/05/06"));
        QCOMPARE(list.dbgMei->RowCount(), 1);
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("RNO")).toInt(), 3);
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("HKBNNM")).toString(), QStringLiteral("なし"));
        // Deleting the "なし" row names it and takes the labels away.
        rec.clear();
        // The list now stands on the なし row, so the deletion question has to name "アレルギーなし" where
        // a substance would otherwise appear.
        rec.answers = {true};
        QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(),
            QStringList{QStringLiteral("削除前に印刷した退院サマリがあった場合、今後の印刷と差異が出てしまいます。\r\n"
                                       "「アレルギーなし」を削除してよろしいですか？")});
        QVERIFY(!list.lblAlle->isVisible());
        QCOMPARE(current(), QString());
    }

    void everySaveTakesTheNextRno()
    {
        MessageRecorder rec;
        allergy(1, 1, QStringLiteral("20240110"), QStringLiteral("卵"), 1);
        allergy(2, 1, QStringLiteral("20240110"), QStringLiteral("卵"));
        allergy(3, 1, QStringLiteral("20240110"), QStringLiteral("小麦"), 1);
        allergy(4, 2, QStringLiteral("20240110"), QStringLiteral("牛乳"));
        allergy(5, 1, QStringLiteral("20240110"), QStringLiteral("鯖"), 1);
        {
            TFrmUpdAllergy e;
            open(e);
            fillPresent(e, 1, QStringLiteral("蕎麦"));
            QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
            // The highest number, 5, belongs to a history row and still counts: the new row gets
            // 6, not a gap or the highest current number plus one. FRNO then holds the new number.
            QCOMPARE(e.FRNO, 6);
        }
        {
            // Changing row 6 marks it and inserts 7; its own substance asks nothing.
            TFrmUpdAllergy e;
            open(e, 6);
            QCOMPARE(e.bbtnInsert->text(), QStringLiteral("　修　正"));
            QCOMPARE(e.edtALLEHIN->text(), QStringLiteral("蕎麦"));
            QVERIFY(e.onset->cbHJIKIH->isChecked());
            QVERIFY(!e.onset->nedtHY->isEnabled());
            e.edtHANNOU->setText(QStringLiteral("喘息"));
            QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
            QCOMPARE(e.FRNO, 7);
        }
        QCOMPARE(rec.texts(), QStringList{});
        // Rows 1, 3 and 5 were history from the start and 6 joined them, which leaves 2, 4 and 7.
        QCOMPARE(current(), QStringLiteral("2:1 4:2 7:1"));
        QCOMPARE(
            Count(QStringLiteral("M_ALLERGY"), QStringLiteral("\"RNO\" = 6 AND \"DELKBN\" = 1 AND \"DELUSERID\" = 'ns1'")), 1);
    }

    void changedToNoneKeepsNoDetails()
    {
        MessageRecorder rec;
        allergy(1, 1, QStringLiteral("20240110"), QStringLiteral("卵"));
        // Fills the details that the fixture leaves at 0 or empty, so that the change to なし has
        // something to clear.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_ALLERGY\" SET \"KAHOSP\" = 1, \"COMM\" = '要注意'"));
        TFrmUpdAllergy e;
        open(e, 1);
        QVERIFY(e.cbKAFAMY->isChecked());
        e.cmbHKBN->setCurrentIndex(0);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("2:0"));
        // CONCAT_WS skips NULL together with its separator. All five slashes in "///0/0/"
        // therefore show that the texts are stored as empty strings and the two flags as 0.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT CONCAT_WS('/', \"ALLEHIN\", \"HANNOU\", \"HJIKI\", \"KAFAMY\","
                                               " \"KAHOSP\", \"COMM\") FROM \"KORU\".\"M_ALLERGY\" WHERE \"RNO\" = 2"))
                     .toString(),
            QStringLiteral("///0/0/"));
    }

    void unchangedAllergyWritesNothing()
    {
        MessageRecorder rec;
        allergy(1, 1, QStringLiteral("20240110"), QStringLiteral("卵"));
        TFrmUpdAllergy e;
        open(e, 1);
        // Nothing was edited, so this also requires that loading the stored values into the fields
        // and reading them back gives no difference.
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("変更された項目がありません。")});
        QCOMPARE(current(), QStringLiteral("1:1"));
    }

    void anotherWorkstationChangedTheAllergy()
    {
        MessageRecorder rec;
        allergy(1, 1, QStringLiteral("20240110"), QStringLiteral("卵"));
        TFrmUpdAllergy e;
        open(e, 1);
        // Stands for a second workstation that saves while this window is open: row 1, which the
        // window has loaded, becomes history and row 2 takes its place.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_ALLERGY\" SET \"DELKBN\" = 1"));
        allergy(2, 1, QStringLiteral("20240110"), QStringLiteral("卵白"));
        e.cmbHKBN->setCurrentIndex(0);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        // Only the last message is compared, as questions may come before it. A completed なし save
        // would have made row 2 history and added "3:0"; "2:1" shows that none of it was kept. The
        // window stays open on row 1.
        QCOMPARE(rec.texts().last(), RecordHistory::StaleSaveMessage());
        // Nothing of the "なし" save is kept, the other workstation's row included.
        QCOMPARE(current(), QStringLiteral("2:1"));
        QVERIFY(e.isVisible());
        QCOMPARE(e.FRNO, 1);
    }

    void deviceChangeTakesThePatientsNextRno()
    {
        MessageRecorder rec;
        // Only device 4 is current, yet the changed row has to get 8, because the history rows up
        // to 7 count as well.
        for (int r = 1; r <= 7; ++r)
            device(r, QStringLiteral("ペースメーカー%1").arg(r), r == 4 ? 0 : 1);
        TFrmMntDevice list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.dbgMei->RowCount(), 1);
        ViaButton<TFrmUpdDevice>(list.bbtnUpdate, [](TFrmUpdDevice* e) {
            QCOMPARE(e->FRNO, 4);
            e->edtCOMM->setText(QStringLiteral("電池交換済"));
            QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
        });
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(current(QStringLiteral("M_DEVICE")), QStringLiteral("8:0"));
        // Date and name come over from row 4; only the comment is new.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT TO_CHAR(\"ADDDTE\", 'YYYYMMDD') || \"DEVICE\" || \"COMM\""
                                               " FROM \"KORU\".\"M_DEVICE\" WHERE \"RNO\" = 8"))
                     .toString(),
            QStringLiteral("20230401ペースメーカー4電池交換済"));
        QCOMPARE(list.dbgMei->CurrentValue(QStringLiteral("RNO")).toInt(), 8);
        rec.answers = {true};
        QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(),
            QStringList{QStringLiteral("削除前に印刷した退院サマリがあった場合、今後の印刷と差異が出てしまいます。\r\n"
                                       "「ペースメーカー4」を削除してよろしいですか？")});
        QCOMPARE(current(QStringLiteral("M_DEVICE")), QString());
        QCOMPARE(list.dbgMei->RowCount(), 0);
    }

    void deviceChecks_data()
    {
        QTest::addColumn<int>("rno");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty name") << 0 << ""
                                    << "デバイス未入力です。"
                                    << "";
        // Three blanks pass the check for a missing name and are stored as an empty string. The
        // brackets in the query make that visible: "[]" is an empty name, while a NULL or a
        // missing row would give no brackets.
        QTest::newRow("name of blanks is saved empty") << 0 << "   "
                                                       << ""
                                                       << "[]";
        QTest::newRow("no change") << 1 << "ステント"
                                   << "変更された項目がありません。"
                                   << "";
    }
    void deviceChecks()
    {
        QFETCH(int, rno);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // When a new device is entered, row 1 is only history, so the new one is stored as RNO 2,
        // the number read below. For the edit case the same row is current.
        device(1, QStringLiteral("ステント"), rno == 1 ? 0 : 1);
        MessageRecorder rec;
        TFrmUpdDevice e;
        e.FID = kPatient;
        e.FRNO = rno;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.edtDEVICE->setText(name);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!stored.isEmpty())
            QCOMPARE(
                TestDb::Scalar(QStringLiteral("SELECT '[' || \"DEVICE\" || ']' FROM \"KORU\".\"M_DEVICE\" WHERE \"RNO\" = 2"))
                    .toString(),
                stored);
        else
            QCOMPARE(Count(QStringLiteral("M_DEVICE"), QStringLiteral("TRUE")), 1);
    }

    // What is typed is stored whole or refused with a message, never cut or
    // altered: the edit counts characters as the column does.
    void textsAreStoredWholeOrRefused_data()
    {
        // One character outside the basic plane, held by QString as two UTF-16 units.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        const QString refused = QStringLiteral("「デバイス」に登録できない文字（NUL文字または壊れた文字）が含まれています。\r\n"
                                               "「デバイス」から該当の文字を削除してから登録してください。");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("full-width indent kept") << " \t"
                                                << "　ステント"
                                                << " \t　ステント"
                                                << "";
        // 49 characters and the emoji make 50 characters but 51 UTF-16 units, so a limit counted
        // in units would refuse it. In the next case the field is full, and neither half of the
        // pair may get in.
        QTest::newRow("last of 50 characters outside the basic plane")
            << QString(49, QChar(0x3042)) << emoji << QString(49, QChar(0x3042)) + emoji << "";
        QTest::newRow("51st character refused whole") << QString(50, QChar(0x3042)) << emoji << QString(50, QChar(0x3042)) << "";
        // QStringLiteral keeps the length of the text, so the NUL stays inside; a plain char
        // literal would end there. The field accepts the character, and the refusal comes at the
        // save.
        QTest::newRow("NUL refused") << "ステ" << QStringLiteral("ン\u0000ト") << QStringLiteral("ステン\u0000ト") << refused;
        QTest::newRow("lone surrogate refused") << "ステ" << QString(QChar(0xD83D)) + QStringLiteral("ト")
                                                << QStringLiteral("ステ") + QChar(0xD83D) + QStringLiteral("ト") << refused;
    }
    void textsAreStoredWholeOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, inserted);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        MessageRecorder rec;
        TFrmUpdDevice e;
        e.FID = kPatient;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.edtDEVICE->setText(typed);
        // insert() adds at the cursor, which setText() leaves at the end, so the new text follows
        // what is there and the length limit is tested as in typing.
        e.edtDEVICE->insert(inserted);
        QCOMPARE(e.edtDEVICE->text(), shown);
        QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        // The table was emptied beforehand, so the query needs no condition. A saved name may
        // differ from the field only by what TrimLeading removes; after a refusal there is no row
        // and the value is null.
        const QVariant stored = TestDb::Scalar(QStringLiteral("SELECT \"DEVICE\" FROM \"KORU\".\"M_DEVICE\""));
        if (message.isEmpty())
            QCOMPARE(stored.toString(), TrimLeading(shown));
        else
            QVERIFY(stored.isNull());
    }
};

QTEST_MAIN(TestRecordsAllergy)
#include "test_records_allergy.moc"
