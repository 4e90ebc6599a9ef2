// The main window's summary list against a fixture of summaries.
#include "FrmMainU.h"
#include "KoruWidgets.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {
// One summary row; dates are SQL expressions so the fixture follows today.
struct Summary {
    int kno, verno, act, del, kacd;
    qint64 id;
    QString ndte, tdte;
    int w, s, k;
    QString syudr, tandr2;
};

// Each arg() call fills the lowest-numbered marker left, so the calls must stay in marker order;
// %1 fills both KNO and the reason text, giving summary 5 the reason 理由5. NSYU is the parity of
// KNO. The two dates go in unquoted because they are SQL expressions, and an empty doctor becomes
// NULL.
void insertSummary(const Summary& r)
{
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"KACD\",\"ID\",\"NDTE\",\"TDTE\","
        "\"NSYU\",\"NYURIYU\",\"SYUDR\",\"TANDR2\",\"WFLG\",\"SFLG\",\"KFLG\") VALUES (%1,%2,%3,%4,%5,%6,%7,%8,%9,"
        "'理由%1',%10,%11,%12,%13,%14)")
                     .arg(r.kno)
                     .arg(r.verno)
                     .arg(r.act)
                     .arg(r.del)
                     .arg(r.kacd)
                     .arg(r.id)
                     .arg(r.ndte, r.tdte)
                     .arg(r.kno % 2)
                     .arg(r.syudr.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + r.syudr + QLatin1Char('\''))
                     .arg(r.tandr2.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + r.tandr2 + QLatin1Char('\''))
                     .arg(r.w)
                     .arg(r.s)
                     .arg(r.k));
}

// Stored as the discharge date of a stay that has not ended. The list must show it as a blank date
// with no days since discharge, and the discharge range filters let it through.
const QString kNotDischarged = QStringLiteral("TO_TIMESTAMP('18991230','YYYYMMDD')");
}

// The tests share the rows that initTestCase() inserts once, while init() builds a new window for
// each test or data row. A test that adds or changes rows therefore has to put the table back, or
// the lists expected by later tests no longer hold.
class TestMainList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::Truncate();
        TestDb::LoginAs(QStringLiteral("doc1"), QStringLiteral("医師一"));
        // Replaces the login step with one that reports success at once, so that showing the
        // window does not wait for input.
        TFrmMain::LoginRunner() = [](QWidget*) { return true; };
        // DSPKBN 1 on 休止科 must keep it out of the department drop-down.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\",\"KANM\",\"DSPKBN\") VALUES "
                                    "(1,'内科',0),(2,'循環器内科',0),(3,'休止科',1)"));
        // The clerk has JTYP 1 and must not appear among the doctors, which leaves doc1 and doc2
        // behind the blank entry.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\",\"USERNM\",\"JTYP\") VALUES "
                                    "('doc1','医師一',0),('doc2','循環器　医師二郎',0),('clerk','事務',1)"));
        // Patient 100 has two records, and the list must take the name from the one with ACTKBN 1.
        // Patient 300, used by summary 7, gets no record here, so a summary has to be listed even
        // without one.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\",\"RNO\",\"ACTKBN\",\"DELKBN\",\"KNJNAME\",\"KNJKANA\") VALUES "
            "(100,1,0,0,'旧姓　花子','ｷｭｳ'),(100,2,1,0,'山田　花子','ﾔﾏﾀﾞ'),(200,1,1,0,'佐藤　一郎','ｻﾄｳ')"));
        // These two lie on either side of the 14-day limit: summary 3, discharged 14 days ago, is
        // not over it, while summary 4 at 15 days is.
        const QString d14 = QStringLiteral("CURRENT_DATE - 14"), d15 = QStringLiteral("CURRENT_DATE - 15");
        const QString n1 = QStringLiteral("TO_TIMESTAMP('20240110','YYYYMMDD')");
        const QString t1 = QStringLiteral("TO_TIMESTAMP('20240120','YYYYMMDD')");
        // kno, ver, act, del, kacd, id, ndte, tdte, w, s, k, syudr, tandr2
        insertSummary({1, 1, 1, 0, 1, 100, n1, t1, 1, 1, 1, "doc1", ""});
        // The superseded version has all three flags set and its successor just the first, so a
        // status filter that looked at old versions would wrongly list summary 2 as completed.
        insertSummary({2, 1, 0, 0, 2, 200, n1, t1, 1, 1, 1, "doc2", ""});
        insertSummary({2, 2, 1, 0, 2, 200, n1, t1, 1, 0, 0, "doc2", "doc1"});
        insertSummary({3, 1, 1, 0, 1, 100, QStringLiteral("CURRENT_DATE - 30"), d14, 1, 1, 0, "doc1", ""});
        insertSummary({4, 1, 1, 0, 1, 200, QStringLiteral("CURRENT_DATE - 30"), d15, 0, 0, 0, "doc2", ""});
        insertSummary({5, 1, 1, 0, 2, 100, QStringLiteral("CURRENT_DATE - 3"), kNotDischarged, 0, 0, 0, "doc1", ""});
        insertSummary({6, 1, 0, 1, 1, 200, n1, t1, 0, 0, 0, "doc1", ""});
        // Admitted in 1999, before the start of the window's initial admission range, so it stays
        // hidden until a test moves that start back.
        insertSummary({7, 1, 1, 0, 1, 300, QStringLiteral("TO_TIMESTAMP('19990101','YYYYMMDD')"), t1, 0, 0, 0, "", ""});
        // Diagnoses: summary 1 has two diagnoses matching 肺炎; summary 3 one as a sub diagnosis.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (\"BKNO\",\"BYONM\",\"ICD102013\") VALUES "
                                    "('1','肺炎','J189'),('2','誤嚥性肺炎','J690'),('3','100%_表記\\病','Z000')"));
        // BNO numbers the diagnoses of patient 100. The fourth is marked deleted, and no summary
        // links to it.
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"BKNO\",\"BYONM\",\"DELKBN\") VALUES "
                           "(100,1,1,'1','肺炎',0),(100,2,1,'2','誤嚥性肺炎',0),(100,3,1,'3','100%_表記\\病',0),"
                           "(100,4,1,'1','肺炎（削除済）',1)"));
        // Links summaries to diagnoses by BNO. SNO 1 marks the main diagnosis: summary 1 has 肺炎 as
        // main and 誤嚥性肺炎 as sub, summary 3 has the latter as sub, and summary 5 has the name with
        // special characters as main.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\",\"VERNO\",\"BNO\",\"SNO\") VALUES "
                                    "(1,1,1,1),(1,1,2,2),(3,1,2,2),(5,1,3,1)"));
    }

    void init()
    {
        m_main = std::make_unique<TFrmMain>();
        m_main->show();
        // Setup goes on after show() returns, so the event loop has to run until it reports
        // completion; reading the lists earlier could find them unfilled.
        QTRY_VERIFY(m_main->SetupDone());
    }
    void cleanup() { m_main.reset(); }

    void setUpFillsTheFilterPanel()
    {
        QCOMPARE(m_main->lblUserNm->text(), QStringLiteral("医師一"));
        QCOMPARE(m_main->lblJTyp->text(), QStringLiteral("医師"));
        QStringList ka;
        for (int i = 0; i < m_main->cmbKA->count(); ++i)
            ka << m_main->cmbKA->itemText(i);
        QCOMPARE(ka, (QStringList{"全て", "内科", "循環器内科"}));
        QCOMPARE(m_main->cmbSYUDR->count(), 3);
        // FslDR runs parallel to the attending doctor drop-down: index 0 is the blank entry and
        // index 2 is doc2, which the filter rows rely on when they select by index.
        QCOMPARE(m_main->FslDR, (QStringList{"", "doc1", "doc2"}));
        QCOMPARE(m_main->lblNoRead->text(), QStringLiteral("0"));
        QVERIFY(!m_main->mnuPavo->isVisible());
        // Every name of the drop-downs shows whole, once the window has laid
        // out the lists it filled after showing.
        const auto fieldWidth = [](QComboBox* c) {
            // Asks the style for the text area alone, since the full width of the box also
            // includes the arrow and frame.
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
        };
        for (QComboBox* c : {m_main->cmbKA, m_main->cmbSYUDR, m_main->cmbTANDR}) {
            for (int i = 0; i < c->count(); ++i)
                QTRY_VERIFY2(fieldWidth(c) >= c->fontMetrics().horizontalAdvance(c->itemText(i)), qPrintable(c->itemText(i)));
        }
    }

    void initialListIsLiveCurrentNewestFirst()
    {
        // Summary 2 appears once, through its current version; 6 is deleted and 7 was admitted too
        // early. The order is by KNO descending, so row 0 is summary 5 and row 4 is summary 1 in
        // the checks below.
        QCOMPARE(knos(), QStringLiteral("5,4,3,2,1"));
        QCOMPARE(m_main->lblKENSU->text(), QStringLiteral("5"));
        const TRowSet& s = m_main->dbgMei->RowSet();
        // The key is KNO padded to seven digits followed by VERNO padded to three: 5 and 1 give
        // 0000005 and 001.
        QCOMPARE(s.value(0, "SKEY").toString(), QStringLiteral("0000005001"));
        QCOMPARE(s.value(0, "TDTEN").toString(), QString());
        // The days since discharge must be null here, not a count from the 1899 placeholder date.
        QVERIFY(s.value(0, "TAFT").isNull());
        QCOMPARE(s.value(2, "TAFT").toInt(), 14);
        QCOMPARE(s.value(3, "KNJNAME").toString(), QStringLiteral("佐藤　一郎"));
        QCOMPARE(s.value(4, "KNJNAME").toString(), QStringLiteral("山田　花子"));
        QCOMPARE(s.value(4, "TDTEN").toString(), QStringLiteral("2024/01/20"));
        QCOMPARE(s.value(4, "NDTE").toDateTime().date(), QDate(2024, 1, 10));
        QCOMPARE(
            s.value(4, "WMK").toString() + s.value(4, "SMK").toString() + s.value(4, "KMK").toString(), QStringLiteral("済済済"));
        // NSYU is KNO modulo 2 in the fixture, so summary 1 has 1, shown as 予定外, and summary 2 has
        // 0, shown as 定例.
        QCOMPARE(s.value(4, "NSYUNM").toString(), QStringLiteral("予定外"));
        QCOMPARE(s.value(3, "NSYUNM").toString(), QStringLiteral("定例"));
        QCOMPARE(s.value(4, "KANM").toString(), QStringLiteral("内科"));
        QCOMPARE(s.value(4, "SYUDRNM").toString(), QStringLiteral("医師一"));
    }

    // The value is an index for a combo box, a state for a check box and text for an edit field.
    // Expected lists are KNO values in list order.
    void filters_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("department") << "cmbKA" << QVariant(2) << "5,2";
        QTest::newRow("patient") << "nedtID" << QVariant(QStringLiteral("200")) << "4,2";
        QTest::newRow("attending") << "cmbSYUDR" << QVariant(2) << "4,2";
        QTest::newRow("in charge") << "cmbTANDR" << QVariant(1) << "2";
        // The status filters follow the flags: 5 and 4 have none set, 2 adds the first, 3 the
        // second, and 1 has all three. Each of the first three choices lists the summaries that
        // lack one flag, so the lists grow from 5,4 to 5,4,3,2.
        QTest::newRow("before writing") << "cmbSts" << QVariant(1) << "5,4";
        QTest::newRow("before approval") << "cmbSts" << QVariant(2) << "5,4,2";
        QTest::newRow("before completion") << "cmbSts" << QVariant(3) << "5,4,3,2";
        QTest::newRow("completed") << "cmbSts" << QVariant(4) << "1";
        QTest::newRow("over 14 days") << "cb14Over" << QVariant(true) << "4,2,1";
        // Both versions of summary 2 appear, hence the repeated 2. Summary 7 stays out because the
        // admission range still applies.
        QTest::newRow("deleted and old too") << "cbDispDel" << QVariant(true) << "6,5,4,3,2,2,1";
        // Both diagnoses of summary 1 contain 肺炎, so a plain join would list it twice.
        QTest::newRow("disease listed once") << "edtByonm" << QVariant(QStringLiteral("肺炎")) << "3,1";
        QTest::newRow("icd") << "edtICD10" << QVariant(QStringLiteral("J69")) << "3,1";
        QTest::newRow("percent is literal") << "edtByonm" << QVariant(QStringLiteral("100%_")) << "5";
        // Taken as a wildcard, the percent sign would match 肺炎 and list 3 and 1; taken literally,
        // it matches no name.
        QTest::newRow("percent alone matches nothing else") << "edtByonm" << QVariant(QStringLiteral("%炎")) << "";
        QTest::newRow("quote") << "edtByonm" << QVariant(QStringLiteral("肺'炎\"")) << "";
        QTest::newRow("backslash") << "edtByonm" << QVariant(QStringLiteral("記\\病")) << "5";
        QTest::newRow("only main without text has no effect") << "cbOnlySyu" << QVariant(true) << "5,4,3,2,1";
    }
    void filters()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QWidget* w = m_main->findChild<QWidget*>(control);
        QVERIFY(w);
        // A control of another kind would be left untouched, and the row would then run with the
        // initial filter.
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(value.toInt());
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            b->setChecked(value.toBool());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(value.toString());
        // Changing a control alone does not query.
        QCOMPARE(knos(), QStringLiteral("5,4,3,2,1"));
        // The list is read straight after the click, without waiting, so the query has to be
        // finished when the click returns.
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), expected);
        // The count is the number of commas plus one, so 4,2 gives 2. An empty list needs its own
        // case, as the same sum would give 1.
        QCOMPARE(m_main->lblKENSU->text(), QString::number(expected.isEmpty() ? 0 : expected.count(',') + 1));
    }

    // Summary 3 matches 肺炎 through a sub diagnosis alone and must drop out; summary 1 stays
    // through its main one.
    void onlyMainDiagnoses()
    {
        m_main->edtByonm->setText(QStringLiteral("肺炎"));
        m_main->cbOnlySyu->setChecked(true);
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), QStringLiteral("1"));
    }

    void dischargeRanges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        const QDate today = QDate::currentDate();
        // Summary 5 passes although it has no discharge. Summary 7 was discharged in this month
        // too, but its 1999 admission keeps it out.
        QTest::newRow("january 2024") << QDate(2024, 1, 1) << QDate(2024, 1, 31) << "5,2,1";
        // The fixture counts back from the database's CURRENT_DATE and this row from the
        // workstation's date, so the two must be the same day.
        QTest::newRow("exactly 14 days ago") << today.addDays(-14) << today.addDays(-14) << "5,3";
        // A reversed range lists nothing, not even the undischarged summary 5.
        QTest::newRow("reversed range") << QDate(2024, 1, 31) << QDate(2024, 1, 1) << "";
    }
    void dischargeRanges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        m_main->dtpTdteF->SetDate(from);
        m_main->dtpTdteT->SetDate(to);
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), expected);
    }

    // Listing summary 7 also shows that a missing attending doctor and a missing patient record do
    // not drop a row.
    void admissionRangeKeepsOutOldAdmissions()
    {
        m_main->dtpNdteF->SetDate(QDate(1990, 1, 1));
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), QStringLiteral("7,5,4,3,2,1"));
    }

    void clearedPatientIdListsAllAgain()
    {
        m_main->nedtID->SetValue(100);
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), QStringLiteral("5,3,1"));
        // Zero is the field's empty value: the text goes blank and the next search has no patient
        // condition.
        m_main->nedtID->SetValue(0);
        QCOMPARE(m_main->nedtID->text(), QString());
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), QStringLiteral("5,4,3,2,1"));
    }

    // The date filters take whole days of the workstation's zone: a stay
    // that began and ended late in the evening is in the ranges of those days.
    void dayRangesTakeWholeDays_data()
    {
        QTest::addColumn<QDate>("ndteFrom");
        QTest::addColumn<QDate>("ndteTo");
        QTest::addColumn<QDate>("tdteFrom");
        QTest::addColumn<QDate>("tdteTo");
        QTest::addColumn<QString>("expected");
        // Bounds wide enough not to exclude a 2024 stay, yet starting after the admission of
        // summary 7, which therefore appears in none of these lists.
        const QDate first(2000, 1, 1), last(2099, 12, 31);
        QTest::newRow("admitted that day") << QDate(2024, 2, 10) << QDate(2024, 2, 10) << first << last << "8";
        QTest::newRow("admission range ends the day before") << first << QDate(2024, 2, 9) << first << last << "2,1";
        QTest::newRow("discharged that day") << first << last << QDate(2024, 2, 20) << QDate(2024, 2, 20) << "8,5";
        QTest::newRow("discharge range starts the day after") << first << last << QDate(2024, 2, 21) << last << "5,4,3";
        QTest::newRow("discharge range ends the day before") << first << last << first << QDate(2024, 2, 19) << "5,2,1";
    }
    void dayRangesTakeWholeDays()
    {
        QFETCH(QDate, ndteFrom);
        QFETCH(QDate, ndteTo);
        QFETCH(QDate, tdteFrom);
        QFETCH(QDate, tdteTo);
        QFETCH(QString, expected);
        // Both times are one second before midnight, so an upper bound set at the start of the
        // chosen day would lose this row.
        insertSummary({8, 1, 1, 0, 1, 200, QStringLiteral("TO_TIMESTAMP('20240210235959','YYYYMMDDHH24MISS')"),
            QStringLiteral("TO_TIMESTAMP('20240220235959','YYYYMMDDHH24MISS')"), 0, 0, 0, "doc1", ""});
        m_main->dtpNdteF->SetDate(ndteFrom);
        m_main->dtpNdteT->SetDate(ndteTo);
        m_main->dtpTdteF->SetDate(tdteFrom);
        m_main->dtpTdteT->SetDate(tdteTo);
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        // Deleted before the comparison, because a failing QCOMPARE returns at once and would
        // leave summary 8 for the tests that follow.
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 8"));
        QCOMPARE(knos(), expected);
    }

    // A list longer than the batches it arrives in shows every row, in order,
    // with its count.
    void longListArrivesWhole()
    {
        // Adds KNO 101 to 12100, which with the five fixture rows makes 12005. The patients have
        // no records.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"KACD\",\"ID\",\"NDTE\",\"TDTE\")"
            " SELECT 100 + N, 1, 1, 0, 1, 100000 + N, TO_TIMESTAMP('20240301','YYYYMMDD'), %1"
            " FROM GENERATE_SERIES(1, 12000) N")
                         .arg(kNotDischarged));
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" > 100"));
        const TRowSet& s = m_main->dbgMei->RowSet();
        QCOMPARE(s.rowCount(), 12005);
        QCOMPARE(m_main->lblKENSU->text(), QStringLiteral("12,005"));
        bool descending = true;
        // The strict comparison catches a repeated row as well as one out of order.
        for (int r = 1; r < s.rowCount(); ++r)
            descending = descending && s.value(r - 1, "KNO").toInt() > s.value(r, "KNO").toInt();
        QVERIFY(descending);
        QCOMPARE(s.value(0, "KNO").toInt(), 12100);
        QCOMPARE(s.value(12004, "KNO").toInt(), 1);
        QCOMPARE(m_main->dbgMei->CurrentRow(), 0);
    }

    void rowColours()
    {
        m_main->cbDispDel->setChecked(true);
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        TKoruGrid* g = m_main->dbgMei;
        auto rowOf = [g](int kno, int ver) {
            for (int r = 0; r < g->RowCount(); ++r)
                if (g->RowSet().value(r, "KNO").toInt() == kno && g->RowSet().value(r, "VERNO").toInt() == ver)
                    return r;
            return -1;
        };
        // Summary 6 is both deleted and not current; the colour for deleted rows takes precedence.
        QCOMPARE(g->MarkColour(rowOf(6, 1), false), std::optional<QColor>(KoruColor::Silver()));
        QCOMPARE(g->MarkColour(rowOf(2, 1), true), std::optional<QColor>(KoruColor::LightGrey()));
        QCOMPARE(g->MarkColour(rowOf(1, 1), false), std::optional<QColor>(KoruColor::SkyBlue()));
        QCOMPARE(g->MarkColour(rowOf(1, 1), true), std::nullopt);
        QCOMPARE(g->MarkColour(rowOf(5, 1), false), std::nullopt);
    }

    void titleClickSortsWithoutQuerying()
    {
        // Changes the table behind the grid's back. If the title click queried again, the first
        // row would show the new reason instead of 理由5.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"NYURIYU\" = 'changed'"));
        m_main->dbgMei->TitleClick(2); // 患者ID
        QCOMPARE(knos(), QStringLiteral("5,3,1,4,2"));
        QCOMPARE(m_main->dbgMei->RowSet().value(0, "NYURIYU").toString(), QStringLiteral("理由5"));
        m_main->dbgMei->TitleClick(2);
        // The second click reverses the order of the patient IDs but not of rows with equal IDs: 4
        // still precedes 2, where a plain reversal would give 2,4,1,3,5.
        QCOMPARE(knos(), QStringLiteral("4,2,5,3,1"));
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"NYURIYU\" = '理由' || \"KNO\""));
    }

    // A list longer than the screenful read first: every row once, in the
    // list's order, across the two statements; the versions of a summary
    // that straddle the boundary included, with the hidden ones left out.
    void longListIsWholeAndInOrder()
    {
        // The guard deletes the added rows even when a QCOMPARE fails and leaves the function
        // early.
        const auto cleanup
            = qScopeGuard([] { TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" >= 1000")); });
        // Summaries 1000..1299 on distinct admission days; 1201 has three
        // versions, of which the last is current, and 1150 is deleted.
        for (int kno = 1000; kno < 1300; ++kno) {
            // Admission days run against the numbers: 1000 was admitted 10 days ago and 1299 was
            // admitted 309 days ago. Sorting by admission date would therefore give a different
            // order from the expected one by KNO.
            const QString ndte = QStringLiteral("CURRENT_DATE - %1").arg(kno - 990);
            if (kno == 1201) {
                insertSummary({kno, 1, 0, 0, 1, 300, ndte, kNotDischarged, 0, 0, 0, "doc1", ""});
                insertSummary({kno, 2, 0, 0, 1, 300, ndte, kNotDischarged, 0, 0, 0, "doc1", ""});
            }
            insertSummary({kno, kno == 1201 ? 3 : 1, 1, kno == 1150 ? 1 : 0, 1, 300, ndte, kNotDischarged, 0, 0, 0, "doc1", ""});
        }
        QStringList expected;
        for (int kno = 1299; kno >= 1000; --kno)
            if (kno != 1150)
                expected << QString::number(kno);
        expected << QStringLiteral("5,4,3,2,1");
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        QCOMPARE(knos(), expected.join(QLatin1Char(',')));
        // 300 added summaries less the deleted 1150, plus the five of the fixture.
        QCOMPARE(m_main->lblKENSU->text(), QStringLiteral("304"));
        // With the history shown, every version of 1201 in descending order.
        m_main->cbDispDel->setChecked(true);
        QTest::mouseClick(m_main->bbtnFilter, Qt::LeftButton);
        const TRowSet& rows = m_main->dbgMei->RowSet();
        QStringList versions;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, "KNO").toInt() == 1201)
                versions << rows.value(r, "VERNO").toString();
        // 98 summaries, 1299 down to 1202, come before 1201, so its versions take rows 98 to 100
        // of this list.
        QCOMPARE(versions.join(QLatin1Char(',')), QStringLiteral("3,2,1"));
        // The 300 summaries now include 1150; 2 are the older versions of 1201, and 7 are the
        // fixture rows shown with history on.
        QCOMPARE(rows.rowCount(), 300 + 2 + 7);
    }

private:
    // Joins the KNO values in the grid's current row order, so it reflects sorting as well as
    // filtering. A summary shown in two versions appears twice, and an empty list gives an empty
    // string.
    QString knos() const
    {
        QStringList out;
        const TRowSet& s = m_main->dbgMei->RowSet();
        for (int r = 0; r < s.rowCount(); ++r)
            out << s.value(r, "KNO").toString();
        return out.join(QLatin1Char(','));
    }
    std::unique_ptr<TFrmMain> m_main;
};

QTEST_MAIN(TestMainList)
#include "test_mainlist.moc"
