/*
 * Shows how many discharge summaries were completed within the limit, as tables per department and
 * doctor, a twelve-month chart and a list of overdue summaries. bbtnFilterClick checks the
 * conditions, reads the discharges once and keeps the rows and the figures derived from them in
 * members; ShowFigures and ShowChart display those members. m_shown tells whether they still match
 * the conditions in the window. Printing and CSV output go through EnsureReport, which runs the
 * report again when they do not, and then use the same members.
 */
#include "FrmCompletionReportU.h"
#include "CommonU.h"
#include "CompletionPrintU.h"
#include "CompletionStore.h"
#include "CsvU.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "DeptMaster.h"
#include "ExportControlsU.h"
#include "FrmUpdTaiyouU.h"
#include "HospitalMaster.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PrintFormU.h"
#include "Session.h"
#include "SummaryPickListsU.h"
#include "TextLiteral.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QValueAxis>

namespace {
// Builds the table used for both departments and doctors; `title` heads the name column. The
// column keys must match the field names that FiguresRows sets, as the cells are found by them.
TKoruGrid* FiguresGrid(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new TKoruGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetColumns({
        {S("NAME"), title, 120, Qt::AlignLeft},
        {S("CNT"), S("退院数"), 60, Qt::AlignRight},
        {S("INTIME"), S("期限内完成"), 70, Qt::AlignRight},
        {S("LATE"), S("期限後完成"), 70, Qt::AlignRight},
        {S("OPEN"), S("未完成"), 60, Qt::AlignRight},
        {S("SHARE"), S("期限内完成率(%)"), 100, Qt::AlignRight},
    });
    g->FitFixed(0, 30, 100);
    // A group below the target stands out as the overdue rows of the lists do.
    g->SetMarkRule([](const TRowSet& s, int row) -> std::optional<QColor> {
        // BELOW is a field of the row set without a column of its own: it reaches the colour rule
        // but is not displayed.
        if (s.value(row, S("BELOW")).toInt() == 1)
            return QColor(255, 200, 200);
        return std::nullopt;
    });
    return g;
}

// Turns the figures into grid rows, with the total as the last row. The values in `add` must stand
// in the order of `fields`; a new field needs its value at the same position.
TRowSet FiguresRows(const QVector<CompletionFigures>& groups, const CompletionFigures& total, int target)
{
    TRowSet set;
    set.fields = QStringList{S("NAME"), S("CNT"), S("INTIME"), S("LATE"), S("OPEN"), S("SHARE"), S("BELOW")};
    const auto add = [&set, target](const CompletionFigures& f) {
        set.rows << QVector<QVariant>{
            f.name, f.discharges, f.inTime, f.late, f.open, ShareText(f), f.BelowTarget(target) ? 1 : 0};
    };
    for (const CompletionFigures& f : groups)
        add(f);
    add(total);
    return set;
}

// Months are handled as their first day: 17 May becomes 1 May.
QDate MonthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }
}

TFrmCompletionReport::TFrmCompletionReport(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmCompletionReport"));
    setWindowTitle(S("退院サマリ作成状況"));
    // The widgets must exist before FillFilters puts lists and values into them.
    BuildUi();
    FillFilters();
    resize(1180, 820);
}

TFrmCompletionReport::~TFrmCompletionReport() = default;

void TFrmCompletionReport::BuildUi()
{
    Body()->addWidget(CaptionLabel(S("退院サマリ作成状況"), this));
    const auto monthEdit = [this](const char* name) {
        auto* e = new QDateEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(S("yyyy/MM"));
        e->setMinimumDate(QDate(1900, 1, 1));
        return e;
    };
    dtpFrom = monthEdit("dtpFrom");
    dtpTo = monthEdit("dtpTo");
    cmbKA = new QComboBox(this);
    cmbKA->setObjectName(S("cmbKA"));
    cmbSYUDR = new QComboBox(this);
    cmbSYUDR->setObjectName(S("cmbSYUDR"));
    cmbMark = new QComboBox(this);
    cmbMark->setObjectName(S("cmbMark"));
    for (CompletionMark m : {CompletionMark::Written, CompletionMark::Approved, CompletionMark::Confirmed})
        cmbMark->addItem(CompletionMarkText(m), int(m));
    // The mark's number is used as a list index here, which holds only while the marks are
    // numbered from 0 in the order they are added above.
    cmbMark->setCurrentIndex(int(CompletionMark::Confirmed));
    const auto numberEdit = [this](const char* name) {
        auto* e = new TNumberEdit(this);
        e->setObjectName(QLatin1String(name));
        // Three digits are enough for the largest values accepted, 365 days and 100%.
        e->setMaxLength(3);
        e->setMaximumWidth(50);
        return e;
    };
    nedtLimit = numberEdit("nedtLimit");
    nedtTarget = numberEdit("nedtTarget");
    bbtnFilter = CommandButton(this, "bbtnFilter", S("　集計"), S("指定した条件で集計します。"));

    auto* f = new QGridLayout;
    const auto caption = [this](const char* text) {
        auto* l = CaptionLabel(S(text), this);
        l->setMinimumWidth(80);
        return l;
    };
    f->addWidget(caption("対象月"), 0, 0);
    auto* months = new QHBoxLayout;
    months->addWidget(dtpFrom);
    months->addWidget(new QLabel(S("～"), this));
    months->addWidget(dtpTo);
    f->addLayout(months, 0, 1);
    f->addWidget(caption("診療科"), 0, 2);
    f->addWidget(cmbKA, 0, 3);
    f->addWidget(caption("主治医"), 0, 4);
    f->addWidget(cmbSYUDR, 0, 5);
    f->addWidget(caption("完成とする印"), 1, 0);
    f->addWidget(cmbMark, 1, 1);
    f->addWidget(caption("期限"), 1, 2);
    auto* limit = new QHBoxLayout;
    limit->addWidget(new QLabel(S("退院翌日から"), this));
    limit->addWidget(nedtLimit);
    limit->addWidget(new QLabel(S("日以内"), this));
    limit->addStretch(1);
    f->addLayout(limit, 1, 3);
    f->addWidget(caption("目標"), 1, 4);
    auto* target = new QHBoxLayout;
    target->addWidget(nedtTarget);
    target->addWidget(new QLabel(S("%"), this));
    target->addStretch(1);
    f->addLayout(target, 1, 5);
    f->addWidget(bbtnFilter, 0, 6, 2, 1);
    f->setColumnStretch(5, 1);
    Body()->addLayout(f);

    grdKa = FiguresGrid(this, "grdKa", S("診療科"));
    grdDr = FiguresGrid(this, "grdDr", S("主治医"));
    chvShare = new QChartView(new QChart, this);
    chvShare->setObjectName(S("chvShare"));
    chvShare->setRenderHint(QPainter::Antialiasing);
    chvShare->setMinimumSize(420, 260);
    auto* tables = new QVBoxLayout;
    tables->addWidget(grdKa, 1);
    tables->addWidget(grdDr, 1);
    lblTotal = ValueLabel(this, "lblTotal");
    tables->addWidget(lblTotal);
    auto* upper = new QHBoxLayout;
    upper->addLayout(tables, 1);
    upper->addWidget(chvShare, 1);
    Body()->addLayout(upper, 3);

    Body()->addWidget(CaptionLabel(S("期限超過の未完成サマリ"), this));
    dbgMei = new TKoruGrid(this);
    dbgMei->setObjectName(S("dbgMei"));
    dbgMei->SetColumns({
        {S("KNO"), S("№"), 50, Qt::AlignRight},
        {S("ID"), S("患者ID"), 90, Qt::AlignLeft},
        {S("KNJNAME"), S("氏名"), 160, Qt::AlignLeft},
        {S("KANM"), S("診療科"), 90, Qt::AlignLeft},
        {S("SYUDRNM"), S("主治医"), 140, Qt::AlignLeft},
        {S("TDTE"), S("退院日"), 90, Qt::AlignLeft},
        {S("TAFT"), S("退院後日数"), 70, Qt::AlignRight},
        {S("STATE"), S("状態"), 90, Qt::AlignLeft},
    });
    dbgMei->FitFixed(2, 30, 100);
    Body()->addWidget(dbgMei, 2);

    bbtnPrint = CommandButton(this, "bbtnPrint", S("　印　刷"), S("集計表とグラフを印刷します。"));
    bbtnCSV = CommandButton(this, "bbtnCSV", S(" CSV出力"), S("集計表をCSVファイルに出力します。"));
    bbtnClose = CommandButton(this, "bbtnClose", S("閉じる"), S("処理を終了します。"));
    auto* cmd = new QHBoxLayout;
    cmd->addWidget(bbtnPrint);
    cmd->addWidget(bbtnCSV);
    cmd->addStretch(1);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(bbtnFilter, &QPushButton::clicked, this, &TFrmCompletionReport::bbtnFilterClick);
    connect(bbtnCSV, &QPushButton::clicked, this, &TFrmCompletionReport::bbtnCSVClick);
    // The lambda drops the `checked` value of clicked and calls the method with its default
    // target; the method itself takes a document, not a bool.
    connect(bbtnPrint, &QPushButton::clicked, this, [this] { bbtnPrintClick(); });
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmCompletionReport::dbgMeiDblClick);
    // What is printed or written is what the window shows: a changed
    // condition asks for the report again first.
    const auto stale = [this] { m_shown = false; };
    // FillFilters runs after these connections, so the values it sets pass through `stale` as
    // well.
    connect(dtpFrom, &QDateEdit::dateChanged, this, stale);
    connect(dtpTo, &QDateEdit::dateChanged, this, stale);
    for (QComboBox* c : {cmbKA, cmbSYUDR, cmbMark})
        connect(c, &QComboBox::currentIndexChanged, this, stale);
    for (TNumberEdit* e : {nedtLimit, nedtTarget})
        connect(e, &QLineEdit::textChanged, this, stale);
}

void TFrmCompletionReport::FillFilters()
{
    // The month last finished is the one the records office reports.
    QDate today = QDate::currentDate();
    // When the database fails, the message is shown and the window still opens: `today` keeps the
    // client's date, and the months are set after the block in either case.
    try {
        today = ServerToday();
        // The pick-list function also fills a third list, which this window does not have; a local
        // box takes it and is gone at the end of the block. FslDR receives the user IDs in the
        // order of the entries in cmbSYUDR.
        QComboBox unusedInCharge;
        FillSummaryPickLists(cmbKA, cmbSYUDR, &unusedInCharge, FslDR);
        nedtLimit->SetValue(CompletionSetting::ReadLimit());
        nedtTarget->SetValue(CompletionSetting::ReadTarget());
        // A doctor sees his own summaries first.
        if (G().login.jtyp == 0) {
            const int me = int(FslDR.indexOf(G().login.userId));
            // Entry 0 stands for no choice of doctor, and -1 means the user is not in the list;
            // both leave the box as it is.
            if (me > 0)
                cmbSYUDR->setCurrentIndex(me);
            const TRowSet depts = DoctorDeptStore::LoadList(G().login.userId);
            for (int r = 0; r < depts.rowCount(); ++r) {
                const int i = cmbKA->findData(depts.value(r, S("KACD")).toInt());
                // The first of the doctor's departments that the box offers is chosen. findData
                // gives -1 for one that is not listed, and the loop tries the next.
                if (i > 0) {
                    cmbKA->setCurrentIndex(i);
                    break;
                }
            }
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    // On 10 March this gives 1 February; in January it gives December of the year before.
    const QDate last = MonthStart(today).addMonths(-1);
    dtpFrom->setDate(last);
    dtpTo->setDate(last);
}

// The earlier of the two months counts as the start, so months entered in reverse order still give
// a valid range: from May to February is read as February to May.
QDate TFrmCompletionReport::FirstDay() const { return MonthStart(std::min(dtpFrom->date(), dtpTo->date())); }

QDate TFrmCompletionReport::LastDay() const
{
    // The day before the next month's first day is the month's end whatever its length: February
    // 2024 gives 1 March less one day, 29 February.
    return MonthStart(std::max(dtpFrom->date(), dtpTo->date())).addMonths(1).addDays(-1);
}

// Reads the conditions from the widgets as they stand now, not as they were when the report ran.
// The two agree only while m_shown is true, so output must call EnsureReport first.
CompletionConditions TFrmCompletionReport::Conditions() const
{
    CompletionConditions c;
    c.firstMonth = FirstDay();
    // Set back to the first of the month, so that a single month gives equal firstMonth and
    // lastMonth, which the printout tests to show one month instead of a range.
    c.lastMonth = MonthStart(LastDay());
    c.department = cmbKA->currentText();
    c.doctor = cmbSYUDR->currentText();
    c.mark = CompletionMark(cmbMark->currentData().toInt());
    // An empty or zero field takes the default, here and for the target, so the range checks in
    // bbtnFilterClick do not see a zero from the field.
    c.limits.limitDays = nedtLimit->Value() == 0 ? CompletionSetting::kDefaultLimit : int(nedtLimit->Value());
    c.limits.targetPercent = nedtTarget->Value() == 0 ? CompletionSetting::kDefaultTarget : int(nedtTarget->Value());
    return c;
}

// Runs the report. An invalid condition or a failed read returns early, before m_shown is set, and
// leaves the tables and the chart as they were.
void TFrmCompletionReport::bbtnFilterClick()
{
    const CompletionConditions c = Conditions();
    if (!CompletionSetting::IsValidLimit(c.limits.limitDays)) {
        Msg::Warning(S("期限は1～365日で入力してください。"));
        nedtLimit->setFocus();
        return;
    }
    if (!CompletionSetting::IsValidTarget(c.limits.targetPercent)) {
        Msg::Warning(S("目標は1～100%で入力してください。"));
        nedtTarget->setFocus();
        return;
    }
    // One read serves the months shown and the chart's twelve up to the
    // last of them.
    m_chartMonths = MonthsBetween(c.lastMonth.addMonths(-11), c.lastMonth);
    CompletionStore::Selection s;
    // The earlier start wins: January to March 2025 is read from April 2024 for the chart, while a
    // range from January 2023 is read from there.
    s.from = std::min(c.firstMonth, m_chartMonths.first());
    s.to = LastDay();
    // Entry 0 of either box means no restriction, passed on as -1 for the department and as an
    // empty ID for the doctor.
    s.kacd = cmbKA->currentIndex() > 0 ? cmbKA->currentData().toInt() : -1;
    const int d = cmbSYUDR->currentIndex();
    s.doctorId = d > 0 && d < FslDR.size() ? FslDR[d] : QString();
    s.mark = c.mark;
    try {
        // The server's date is kept with the rows, so that ShowFigures counts the days since
        // discharge from the day of the read and not by the client's clock.
        m_today = ServerToday();
        m_rows = CompletionStore::ReadDischarges(s);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    const int limit = c.limits.limitDays;
    // m_rows may reach back further than the months asked for, because of the chart. The figures
    // therefore get the first and last day again, while the shares go by the chart's months.
    m_departments = FiguresByDepartment(m_rows, c.firstMonth, LastDay(), limit);
    m_doctors = FiguresByDoctor(m_rows, c.firstMonth, LastDay(), limit);
    m_total = FiguresTotal(m_rows, c.firstMonth, LastDay(), limit);
    m_shares = MonthlyShares(m_rows, m_chartMonths, limit);
    ShowFigures();
    ShowChart();
    // Set last, once members and display agree; from here a changed condition clears it.
    m_shown = true;
}

// Fills both tables, the total line and the overdue list from the members. It reads the conditions
// again, so it belongs directly after the calculation in bbtnFilterClick, before the user can
// change them.
void TFrmCompletionReport::ShowFigures()
{
    const CompletionConditions c = Conditions();
    const int target = c.limits.targetPercent;
    grdKa->SetRowSet(FiguresRows(m_departments, m_total, target));
    grdDr->SetRowSet(FiguresRows(m_doctors, m_total, target));
    lblTotal->setText(S("退院 %1件　期限内完成 %2件　期限後完成 %3件　未完成 %4件　期限内完成率 %5%　目標 %6%")
                          .arg(m_total.discharges)
                          .arg(m_total.inTime)
                          .arg(m_total.late)
                          .arg(m_total.open)
                          .arg(m_total.discharges == 0 ? S("－") : ShareText(m_total))
                          .arg(target));
    TRowSet overdue;
    overdue.fields
        = QStringList{S("KNO"), S("VERNO"), S("ID"), S("KNJNAME"), S("KANM"), S("SYUDRNM"), S("TDTE"), S("TAFT"), S("STATE")};
    for (const DischargeRow& r : OverdueRows(m_rows, c.firstMonth, LastDay(), c.limits.limitDays, m_today))
        overdue.rows << QVector<QVariant>{r.kno, r.verno, r.patientId, r.patientName, r.department, r.doctor, r.discharged,
            int(r.discharged.daysTo(m_today)), OpenStateText(r)};
    dbgMei->SetRowSet(overdue);
}

// Builds a new chart on each run instead of changing the old one, so no series or axis of an
// earlier report remains.
void TFrmCompletionReport::ShowChart()
{
    const int target = Conditions().limits.targetPercent;
    auto* chart = new QChart;
    chart->setTitle(S("期限内完成率（直近12か月・診療科別）"));
    QStringList labels;
    for (const QDate& m : m_chartMonths)
        labels << m.toString(S("yy/MM"));
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    auto* y = new QValueAxis;
    y->setRange(0, 100);
    y->setLabelFormat(S("%d%"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series must belong to the chart before its axes can be attached, and both axes must have
    // been added already.
    const auto add = [&](QLineSeries* series) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    for (const DepartmentShares& d : m_shares) {
        auto* series = new QLineSeries;
        series->setName(d.department);
        series->setPointsVisible(true);
        // A month without discharges has no share: no point is drawn.
        for (int i = 0; i < d.percent.size(); ++i)
            if (d.percent[i] >= 0)
                series->append(i, d.percent[i]);
        add(series);
    }
    auto* line = new QLineSeries;
    line->setName(S("目標 %1%").arg(target));
    line->setPen(QPen(Qt::red, 2, Qt::DashLine));
    line->append(0, target);
    // For twelve months the line runs from 0 to 11. With a single month it still ends at 1, so
    // that it has a length and can be seen.
    line->append(std::max<int>(int(m_chartMonths.size()) - 1, 1), target);
    add(line);
    // setChart hands the previous chart back to the caller, so it is fetched first and deleted
    // after the exchange; otherwise one chart would leak with each run.
    QChart* old = chvShare->chart();
    chvShare->setChart(chart);
    delete old;
}

// Makes the members match the conditions before output. A false result means the run stopped at an
// invalid condition or a database error; the user has already been told, so callers just return.
bool TFrmCompletionReport::EnsureReport()
{
    if (!m_shown)
        bbtnFilterClick();
    return m_shown;
}

void TFrmCompletionReport::bbtnCSVClick()
{
    if (!EnsureReport())
        return;
    // A report without discharges is valid but would give a file without figures, so the user is
    // told before a path is asked for.
    if (m_total.discharges == 0) {
        Msg::Information(S("対象となるデータは抽出されませんでした。"));
        return;
    }
    const QString path = AskExportPath(this, S("退院サマリ作成状況"), S("退院サマリ作成状況.csv"));
    // An empty path ends the export without writing anything.
    if (path.isEmpty())
        return;
    TCsvFile file;
    AddLines(file, CompletionCsvLines(Conditions(), m_departments, m_doctors, m_total));
    WriteCsvFile(path, file, S("出力しました。"));
}

// Prints the members of the current report. `target` goes to the PrintJob, which supplies the
// document to draw in.
void TFrmCompletionReport::bbtnPrintClick(TplPrev* target)
{
    if (!EnsureReport())
        return;
    CompletionPrintout r;
    r.conditions = Conditions();
    r.departments = m_departments;
    r.doctors = m_doctors;
    r.total = m_total;
    r.chartMonths = m_chartMonths;
    r.shares = m_shares;
    PrintJob job(target);
    TplPrev& prev = job.Document();
    prev.SetTitle(S("退院サマリ作成状況"));
    prev.BeginDoc();
    ComposeCompletionReport(prev, r);
    // The page marks come after the composing, when the number of pages is settled, and before
    // EndDoc closes the document.
    PrintPageMarks(prev, S("退院サマリ作成状況"));
    prev.EndDoc();
    job.Show(this);
}

void TFrmCompletionReport::dbgMeiDblClick()
{
    // Without a current row there is no summary to open.
    if (dbgMei->CurrentRow() < 0)
        return;
    TFrmUpdTaiyou editor(this);
    editor.KNO = dbgMei->CurrentValue(S("KNO")).toInt();
    editor.VERNO = dbgMei->CurrentValue(S("VERNO")).toInt();
    editor.RECOV = false;
    // An accepted edit may have changed a summary's state, so the report is read again; the
    // summary can then leave the overdue list and move the figures. After a cancel the display
    // stays as it is.
    if (TFrmUpdTaiyou::Runner()(editor) == QDialog::Accepted)
        bbtnFilterClick();
}
