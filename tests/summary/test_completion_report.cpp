// The completion report: which discharges of a month had their summary
// completed in time, by department and doctor, the overdue list, the chart,
// the CSV file, the doctor's count in the main window and the two settings
// of the hospital window.
#include "CommonU.h"
#include "FrmCompletionReportU.h"
#include "FrmMainU.h"
#include "FrmMntHospU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "PlPrev.h"
#include "TestDb.h"
#include "fixtures.h"
#include "windows.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace SummaryFixture;
using namespace SummaryWindows;

namespace {
// A moment of the hospital's calendar (Asia/Tokyo), whatever the zone of the
// fixtures' connection.
QString At(const char* when) { return QStringLiteral("TIMESTAMPTZ '%1+09'").arg(QLatin1String(when)); }

// Builds the assignments for one mark, the letter being the prefix of its three columns.
// QString::arg replaces every %1 at once and leaves %2 for the moment, so Mark(u'K', "2024-04-12
// 10:00") gives "KFLG"=1, "KUSERID"='dr2' and "KDTM"=TIMESTAMPTZ '2024-04-12 10:00+09'. The user
// is dr2 for every mark, whoever the attending doctor is.
QString Mark(QChar m, const char* when)
{
    return QStringLiteral("\"%1FLG\"=1,\"%1USERID\"='dr2',\"%1DTM\"=%2").arg(m).arg(At(when));
}

// A summary of patient 1001 in department `kacd`, attending doctor `dr`,
// discharged on `tdte` (a hospital day "yyyy-mm-dd"; empty: not discharged).
void Discharge(int kno, int verno, int kacd, const QString& dr, const char* tdte, const QStringList& set = {})
{
    // The admission day is 2024-01-01 plus kno days, so summary 4 is admitted on 2024-01-05 and
    // both of its versions share that day. A summary not discharged gets the zero date 1899-12-30
    // in TDTE, not NULL.
    QStringList all{QStringLiteral("\"KACD\"=%1").arg(kacd), QStringLiteral("\"SYUDR\"='%1'").arg(dr),
        // Admission days apart: one live summary per admission.
        QStringLiteral("\"NDTE\"=TIMESTAMPTZ '2024-01-01 00:00+09' + INTERVAL '%1 day'").arg(kno),
        QStringLiteral("\"TDTE\"=%1")
            .arg(*tdte ? At(QByteArray(tdte).append(" 00:00").constData())
                       : QStringLiteral("TO_TIMESTAMP('18991230','YYYYMMDD')"))};
    // The caller's extra assignments (marks, ACTKBN, DELKBN) follow the common ones, joined by
    // commas into one string. They must not name a column that is already set above.
    all << set;
    Summary(kno, verno, all.join(u','));
}

// April 2024 with two departments: discharges on its first and last day, one
// completed on day 14 and ones on day 15 (one of them early on the 15th day
// by the hospital's clock, still the 14th in UTC), one reopened after its
// completion, one deleted, one not discharged, two open; one in March and
// one in May around it.
void AprilFixture()
{
    // 内科
    Discharge(1, 1, 10, QStringLiteral("dr1"), "2024-04-01", {Mark(u'W', "2024-04-10 10:00"), Mark(u'K', "2024-04-15 23:30")});
    // Discharged on 04-30 and completed on 05-15, which is day 15: late with a limit of 14 and in
    // time with 15.
    Discharge(2, 1, 10, QStringLiteral("dr1"), "2024-04-30", {Mark(u'W', "2024-05-15 09:00"), Mark(u'K', "2024-05-15 09:00")});
    // 04-16 plus 15 days is 05-01, so this is late at a limit of 14. 08:00 in Tokyo is 23:00 UTC
    // on 04-30, so counting in UTC days would give day 14 and turn it into a completion in time.
    Discharge(3, 1, 10, QStringLiteral("dr2"), "2024-04-16", {Mark(u'W', "2024-05-01 08:00"), Mark(u'K', "2024-05-01 08:00")});
    // No mark at all: open for each of the marks, and one of the two rows of the overdue list.
    Discharge(8, 1, 10, QStringLiteral("dr1"), "2024-04-25");
    // Outside the April figures, but it gives the chart its March point and dr1 one more overdue
    // summary.
    Discharge(9, 1, 10, QStringLiteral("dr1"), "2024-03-31");
    // After the month's end, so it is in neither the April figures nor the chart, which ends with
    // April. The count in the main window has no month and includes it.
    Discharge(10, 1, 10, QStringLiteral("dr1"), "2024-05-01");
    // 外科: completed on 04-12, reopened (version 2 open, written again later).
    Discharge(4, 1, 20, QStringLiteral("dr2"), "2024-04-10",
        {Mark(u'W', "2024-04-11 10:00"), Mark(u'S', "2024-04-11 11:00"), Mark(u'K', "2024-04-12 10:00"),
            QStringLiteral("\"ACTKBN\"=0")});
    // Version 2 carries only a written mark, of 06-01. The report goes by version 1's marks, so
    // discharge 4 counts as completed on 04-12, two days after the discharge, and is missing from
    // the overdue list.
    Discharge(4, 2, 20, QStringLiteral("dr2"), "2024-04-10", {Mark(u'W', "2024-06-01 10:00")});
    // Deleted, so it adds nothing to the discharges of 外科, which stay at two (4 and 7).
    Discharge(5, 1, 20, QStringLiteral("dr2"), "2024-04-05", {QStringLiteral("\"ACTKBN\"=0"), QStringLiteral("\"DELKBN\"=1")});
    Discharge(6, 1, 20, QStringLiteral("dr2"), "");
    // Written on day 2 but neither approved nor completed: in time when the report counts the
    // written mark, open when it counts the completion.
    Discharge(7, 1, 20, QStringLiteral("dr2"), "2024-04-20", {Mark(u'W', "2024-04-22 10:00")});
}

// Opens the report and filters it for April 2024 as a user would. Mark 2 is 完成確認 and mark 0 is
// 記載完了. The figures are those of the last click on the filter button, so every field has to be set
// before it.
std::unique_ptr<TFrmCompletionReport> openReport(int mark = 2, int limit = 14)
{
    auto w = std::make_unique<TFrmCompletionReport>();
    w->show();
    w->dtpFrom->setDate(QDate(2024, 4, 1));
    // From and to are both the first of April, yet the discharge of 04-30 is counted: only the
    // month of each date matters.
    w->dtpTo->setDate(QDate(2024, 4, 1));
    // Index 0 is 全て in both boxes. Setting it drops the doctor and department that the window
    // presets when a doctor is logged in.
    w->cmbKA->setCurrentIndex(0);
    w->cmbSYUDR->setCurrentIndex(0);
    w->cmbMark->setCurrentIndex(mark);
    w->nedtLimit->SetValue(limit);
    QTest::mouseClick(w->bbtnFilter, Qt::LeftButton);
    return w;
}

// A grid's rows as "name:discharges,in time,late,open,share[,below]".
QStringList figures(const TKoruGrid* g)
{
    // Reads the row set rather than the painted cells. SHARE is taken as text so that its one
    // decimal is compared too: 100.0, not 100.
    QStringList out;
    const TRowSet& s = g->RowSet();
    for (int r = 0; r < s.rowCount(); ++r) {
        QString line = QStringLiteral("%1:%2,%3,%4,%5,%6")
                           .arg(s.value(r, QStringLiteral("NAME")).toString())
                           .arg(s.value(r, QStringLiteral("CNT")).toInt())
                           .arg(s.value(r, QStringLiteral("INTIME")).toInt())
                           .arg(s.value(r, QStringLiteral("LATE")).toInt())
                           .arg(s.value(r, QStringLiteral("OPEN")).toInt())
                           .arg(s.value(r, QStringLiteral("SHARE")).toString());
        // Only a row under the target gets the suffix, so a row without it is also a check that
        // the target was met.
        if (s.value(r, QStringLiteral("BELOW")).toInt() == 1)
            line += QStringLiteral(",below");
        out << line;
    }
    return out;
}

QList<QPointF> points(const QLineSeries* s) { return s->points(); }
}

// Each test runs on a freshly built April fixture with a clerk logged in. Tests that need a
// doctor, other settings or other summaries change that themselves, after init().
class TestCompletionReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    void init()
    {
        Base();
        // Without rows in M_SYSTEM the defaults of 14 days and 90 % apply, which the expected
        // figures rely on. An empty M_DRKA leaves the doctors without a department until a test
        // inserts one.
        TestDb::Truncate({QStringLiteral("M_SYSTEM"), QStringLiteral("M_HOSP"), QStringLiteral("M_DRKA")});
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1);
        AprilFixture();
    }

    void figuresOfTheMonth_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("departments");
        QTest::addColumn<QStringList>("doctors");
        // 内科 has discharges 1, 2, 3 and 8: 1 is completed on day 14, 2 and 3 on day 15, and 8 is
        // open, hence 4,1,2,1 and 1/4 = 25.0. 外科 has 4 in time and 7 open, hence 2,1,0,1 and 50.0.
        // The doctors' rows share out the same six discharges: 1, 2 and 8 for dr1, 3, 4 and 7 for
        // dr2.
        QTest::newRow("完成確認, 14 days") << 2 << 14
                                           << QStringList{"内科:4,1,2,1,25.0,below", "外科:2,1,0,1,50.0,below",
                                                  "合計:6,2,2,2,33.3,below"}
                                           << QStringList{"医師一:3,1,1,1,33.3,below", "医師二:3,1,1,1,33.3,below",
                                                  "合計:6,2,2,2,33.3,below"};
        // The day-15 completions fall within a limit of 15 days.
        QTest::newRow("完成確認, 15 days") << 2 << 15
                                           << QStringList{"内科:4,3,0,1,75.0,below", "外科:2,1,0,1,50.0,below",
                                                  "合計:6,4,0,2,66.7,below"}
                                           << QStringList{"医師一:3,2,0,1,66.7,below", "医師二:3,2,0,1,66.7,below",
                                                  "合計:6,4,0,2,66.7,below"};
        // Written counts from the first version's mark, not the reopened one's.
        QTest::newRow("記載完了, 14 days") << 0 << 14
                                           << QStringList{"内科:4,1,2,1,25.0,below", "外科:2,2,0,0,100.0",
                                                  "合計:6,3,2,1,50.0,below"}
                                           << QStringList{"医師一:3,1,1,1,33.3,below", "医師二:3,2,1,0,66.7,below",
                                                  "合計:6,3,2,1,50.0,below"};
    }
    void figuresOfTheMonth()
    {
        QFETCH(int, mark);
        QFETCH(int, limit);
        // The recorder is in place before the window is built, so a message shown while opening or
        // filtering is caught as well as a later one.
        MessageRecorder rec;
        auto w = openReport(mark, limit);
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(figures(w->grdKa), Fetch<QStringList>("departments"));
        QCOMPARE(figures(w->grdDr), Fetch<QStringList>("doctors"));
    }

    void aMonthMeetingTheTargetIsNotMarked()
    {
        // 9 of 10 in time meets 90 %; the target is compared in counts.
        TestDb::Truncate({QStringLiteral("D_TAIYOU")});
        // Discharges 1 to 9 are completed on the day after the discharge and the tenth stays open,
        // giving 10,9,0,1 and exactly 90.0. Neither row may carry ",below", so a share equal to
        // the target has to pass.
        for (int k = 1; k <= 10; ++k)
            Discharge(k, 1, 10, QStringLiteral("dr1"), "2024-04-10",
                k <= 9 ? QStringList{Mark(u'K', "2024-04-11 10:00")} : QStringList{});
        auto w = openReport();
        QCOMPARE(figures(w->grdKa), (QStringList{"内科:10,9,0,1,90.0", "合計:10,9,0,1,90.0"}));
    }

    void overdueListOpensTheSummary()
    {
        auto w = openReport();
        const TRowSet& s = w->dbgMei->RowSet();
        // Discharges 7 and 8 are the two counted as open in the totals. The late completions 2 and
        // 3 are done and do not appear.
        QCOMPARE(s.rowCount(), 2);
        // The day comes from the database server, so the expected day count does not depend on the
        // clock or zone of the machine that runs the test.
        const QDate today = ServerToday();
        QCOMPARE(s.value(0, QStringLiteral("KNO")).toInt(), 7);
        QCOMPARE(s.value(0, QStringLiteral("KANM")).toString(), QStringLiteral("外科"));
        QCOMPARE(s.value(0, QStringLiteral("SYUDRNM")).toString(), QStringLiteral("医師二"));
        QCOMPARE(s.value(0, QStringLiteral("KNJNAME")).toString(), QStringLiteral("山田 花子"));
        QCOMPARE(s.value(0, QStringLiteral("TDTE")).toDate(), QDate(2024, 4, 20));
        // TAFT counts from the day of discharge without taking off the limit: for a discharge on
        // 04-20 it would be 30 on 05-20.
        QCOMPARE(s.value(0, QStringLiteral("TAFT")).toInt(), int(QDate(2024, 4, 20).daysTo(today)));
        // The state names the step that is waiting. Discharge 7 has its written mark and waits for
        // approval; 8 has no mark and waits to be written.
        QCOMPARE(s.value(0, QStringLiteral("STATE")).toString(), QStringLiteral("承認前"));
        QCOMPARE(s.value(1, QStringLiteral("KNO")).toInt(), 8);
        QCOMPARE(s.value(1, QStringLiteral("STATE")).toString(), QStringLiteral("記載完了前"));

        // Sorted by a title click, as every list.
        w->dbgMei->TitleClick(6);
        QCOMPARE(w->dbgMei->RowSet().value(0, QStringLiteral("KNO")).toInt(), 8);

        int opened = 0, kno = 0;
        TFrmMain::EditorRunner() = [&](TFrmUpdTaiyou& e) {
            ++opened;
            kno = e.KNO;
            return int(QDialog::Rejected);
        };
        // After the sort, row 1 is discharge 7, while in the first order it was 8. Getting 7 shows
        // that the double click looks the summary up in the order displayed.
        w->dbgMei->SelectRow(1);
        emit w->dbgMei->rowDoubleClicked(1);
        QCOMPARE(opened, 1);
        QCOMPARE(kno, 7);
    }

    void chartShowsTwelveMonthsPerDepartment()
    {
        auto w = openReport();
        QChart* chart = w->chvShare->chart();
        QStringList names;
        for (QAbstractSeries* s : chart->series())
            names << s->name();
        // One line per department in the order of the grid, then the target line last. The indexes
        // used below rely on this order.
        QCOMPARE(names, (QStringList{"内科", "外科", "目標 90%"}));
        const auto line = [&](int i) { return qobject_cast<QLineSeries*>(chart->series().at(i)); };
        // May 2023 … April 2024: March has 内科's open summary, April the month.
        QCOMPARE(points(line(0)), (QList<QPointF>{{10, 0}, {11, 25}}));
        // The x value is the index of the month, 0 for May 2023 and 11 for April 2024. A month
        // without discharges gets no point rather than a zero, so 外科 has April alone, with 1 of 2
        // = 50. In 内科 the March point is a real zero: one discharge, none in time.
        QCOMPARE(points(line(1)), (QList<QPointF>{{11, 50}}));
        QCOMPARE(points(line(2)), (QList<QPointF>{{0, 90}, {11, 90}}));
        // value(0) gives null when the chart has no horizontal axis, and the cast gives null for
        // an axis of another type. Both end in the check that follows.
        auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        QCOMPARE(x->categories().first(), QStringLiteral("23/05"));
        QCOMPARE(x->categories().last(), QStringLiteral("24/04"));
        // Rendered offscreen without trouble, with something drawn.
        const QImage image = w->chvShare->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 100);
    }

    void csvFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        MessageRecorder rec;
        auto w = openReport();
        {
            // Answers the save dialog with the temporary path and keeps the name that was
            // proposed. The block ends its life right after the click.
            SaveDialogRecorder save(path);
            QTest::mouseClick(w->bbtnCSV, Qt::LeftButton);
            QCOMPARE(save.proposed, QStringLiteral("退院サマリ作成状況.csv"));
        }
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("出力しました。")});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Texts are quoted and numbers are not, the share keeps its one decimal, and lines end in
        // CR LF. The total appears once, at the end, although both grids carry such a row.
        const QString expected = QStringLiteral(
            "\"退院サマリ作成状況\"\r\n"
            "\"対象月\",2024/04,2024/04\r\n"
            "\"診療科\",\"全て\"\r\n"
            "\"主治医\",\"全て\"\r\n"
            "\"完成とする印\",\"完成確認\"\r\n"
            "\"期限日数\",14\r\n"
            "\"目標(%)\",90\r\n"
            "\"区分\",\"名称\",\"退院数\",\"期限内完成\",\"期限後完成\",\"未完成\",\"期限内完成率(%)\",\"目標未達\"\r\n"
            "\"診療科\",\"内科\",4,1,2,1,25.0,\"＊\"\r\n"
            "\"診療科\",\"外科\",2,1,0,1,50.0,\"＊\"\r\n"
            "\"主治医\",\"医師一\",3,1,1,1,33.3,\"＊\"\r\n"
            "\"主治医\",\"医師二\",3,1,1,1,33.3,\"＊\"\r\n"
            "\"合計\",\"合計\",6,2,2,2,33.3,\"＊\"\r\n");
        // The file is compared as CP932 bytes. It was opened without text mode, so the line ends
        // are checked exactly as they were written.
        QStringEncoder enc("CP932");
        QCOMPARE(f.readAll(), QByteArray(enc.encode(expected)));
    }

    void printout()
    {
        auto w = openReport();
        TplPrev prev;
        // Calls the print handler directly with the preview as its argument, and the page is then
        // read back from the texts the preview recorded.
        w->bbtnPrintClick(&prev);
        QCOMPARE(prev.PageCount(), 1);
        QStringList texts;
        for (const koru::print::TextRecord& t : prev.TextRecords())
            texts << t.text;
        // contains() on a string list compares whole entries, so each of these must have been
        // printed as one text of its own, for example the name together with its mark in "内科 ＊".
        for (const QString& expected : {QStringLiteral("退院サマリ作成状況"), QStringLiteral("内科 ＊"), QStringLiteral("25.0"),
                 QStringLiteral("医師二 ＊"), QStringLiteral("33.3"), QStringLiteral("目標 90%"), QStringLiteral("24/04"),
                 QStringLiteral("完成とする印 完成確認　期限 退院翌日から14日以内　目標 90%　（＊ 目標未達）")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        // Every text stays on the A4 page.
        for (const koru::print::TextRecord& t : prev.TextRecords())
            QVERIFY2(t.rect.right() <= 2100 && t.rect.bottom() <= 2970, qPrintable(t.text));
    }

    void csvOfAnEmptyMonth()
    {
        MessageRecorder rec;
        auto w = openReport();
        // The dates change after the filter ran and the button is not clicked again. The CSV must
        // go by January 2023, which has no discharges, so the message comes and the save dialog is
        // never asked for a path.
        w->dtpFrom->setDate(QDate(2023, 1, 1));
        w->dtpTo->setDate(QDate(2023, 1, 1));
        SaveDialogRecorder save(QStringLiteral("/nonexistent/x.csv"));
        QTest::mouseClick(w->bbtnCSV, Qt::LeftButton);
        QVERIFY(!save.asked);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("対象となるデータは抽出されませんでした。")});
    }

    void doctorsFiltersArePreset()
    {
        // Gives dr2 department 20. Together with the login as a doctor (type 0) this decides both
        // presets.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_DRKA\" (\"USERID\",\"KACD\") VALUES ('dr2',20)"));
        TestDb::LoginAs(QStringLiteral("dr2"), QStringLiteral("医師二"), 0);
        // The window is neither shown nor filtered, so the presets have to be in place once the
        // constructor is done.
        TFrmCompletionReport w;
        QCOMPARE(w.cmbSYUDR->currentText(), QStringLiteral("医師二"));
        QCOMPARE(w.cmbKA->currentText(), QStringLiteral("外科"));
        QCOMPARE(w.cmbMark->currentText(), QStringLiteral("完成確認"));
    }

    void doctorsOverdueCountInTheStatusBar_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("jtyp");
        QTest::addColumn<QString>("text"); // empty: nothing shown
        // dr1: March, April and May open ones; the late completion is done.
        QTest::newRow("dr1") << "dr1" << 0 << "作成期限を過ぎた退院サマリ: 3件";
        // dr2: the open one; not the reopened, deleted or undischarged ones.
        QTest::newRow("dr2") << "dr2" << 0 << "作成期限を過ぎた退院サマリ: 1件";
        QTest::newRow("clerk") << "dc1" << 1 << "";
        QTest::newRow("doctor without any") << "drold" << 0 << "";
    }
    void doctorsOverdueCountInTheStatusBar()
    {
        QFETCH(QString, user);
        QFETCH(int, jtyp);
        QFETCH(QString, text);
        TestDb::LoginAs(user, QStringLiteral("誰か"), jtyp);
        MessageRecorder rec;
        auto m = openMain();
        QCOMPARE(rec.texts(), QStringList());
        // isHidden() tells whether the label itself was hidden. isVisible() would also depend on
        // the windows around it.
        QCOMPARE(m->lblOverdue->isHidden(), text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(m->lblOverdue->text(), text);
        QCOMPARE(m->lblOverdue->parentWidget(), static_cast<QWidget*>(m->stb()));
    }

    void overdueCountFollowsTheStoredLimit()
    {
        // The hospital keeps 365 days: a summary discharged 200 days ago is
        // no longer overdue, the ones of March and May 2024 still are.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\",\"STR1\",\"STR2\") VALUES (23,'365','')"));
        // The date is relative to the server's today, so the test does not age: 200 days are past
        // the default of 14 and within 365. dr1's count falls from 3 to 2.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"TDTE\" = CURRENT_DATE - 200 WHERE \"KNO\" = 8"));
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0);
        auto m = openMain();
        QCOMPARE(m->lblOverdue->text(), QStringLiteral("作成期限を過ぎた退院サマリ: 2件"));
    }

    void hospitalWindowKeepsLimitAndTarget_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("stored"); // code 23|code 24 after the save
        // Both settings are saved together or not at all. In the last row the limit of 10 is
        // valid, but the target is refused, so code 23 keeps its 7 and code 24 stays without a
        // value.
        QTest::newRow("both set") << "10"
                                  << "80" << QStringList{"更新しました。"} << "10|80";
        QTest::newRow("emptied: defaults, stored as none") << ""
                                                           << "" << QStringList{"更新しました。"} << "|";
        QTest::newRow("limit too long") << "400"
                                        << "80" << QStringList{"サマリ作成期限日数は1～365日で入力してください。"} << "7|";
        QTest::newRow("target above 100") << "10"
                                          << "101" << QStringList{"サマリ期限内作成目標は1～100%で入力してください。"} << "7|";
    }
    void hospitalWindowKeepsLimitAndTarget()
    {
        QFETCH(QString, limit);
        QFETCH(QString, target);
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" VALUES (99, '病院', '', '', '', '', '', '')"));
        // 7 differs from the default of 14, so reading it back shows that the stored value is
        // used. Code 24 has no row, which gives the default target of 90.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\",\"STR1\",\"STR2\") VALUES (23,'7','')"));
        MessageRecorder rec;
        {
            TFrmMntHosp w;
            w.show();
            QCOMPARE(w.nedtLimit->Value(), 7);
            QCOMPARE(w.nedtTarget->Value(), 90);
            // The fields are filled as text because SetValue() takes a number and could not
            // express the emptied field.
            w.nedtLimit->setText(limit);
            w.nedtTarget->setText(target);
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        }
        QCOMPARE(rec.texts(), Fetch<QStringList>("messages"));
        const auto stored = [](int code) {
            return TestDb::Scalar(QStringLiteral("SELECT \"STR1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = %1").arg(code))
                .toString();
        };
        QCOMPARE(stored(23) + u'|' + stored(24), Fetch<QString>("stored"));
        // The report starts from what the hospital keeps.
        auto w = std::make_unique<TFrmCompletionReport>();
        // With nothing stored the report falls back to 14. In the two refused cases it must still
        // start from the old 7.
        QCOMPARE(QString::number(w->nedtLimit->Value()), stored(23).isEmpty() ? QStringLiteral("14") : stored(23));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file,
// where its generated code needs to see the class.
QTEST_MAIN(TestCompletionReport)
#include "test_completion_report.moc"
