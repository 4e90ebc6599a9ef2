/*
 * Searches the access log by period, user, patient and kind, and prints or exports what it finds.
 * A search counts the matching records, then fills the grid, showing the first rows and the count
 * before the rest is read. The printout takes the grid's rows and the conditions kept from that
 * search, while the CSV export reads the log anew with the conditions in the fields at that
 * moment. The two can therefore differ once a field has been changed after a search.
 */
#include "FrmAccessLogU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "ExportControlsU.h"
#include "KoruDateEdit.h"
#include "KoruEdits.h"
#include "KoruGrid.h"
#include "MsgU.h"
#include "PrintFormU.h"
#include "WorkProgressU.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {
using H = koru::print::HAlign;
using V = koru::print::VAlign;

// The printout's columns: left edges, the last one the right edge.
const QVector<int> kRules{170, 440, 680, 850, 1130, 1280, 1930};
constexpr int kHeadTop = 330;
constexpr int kRowHeight = 43;
constexpr int kPageFloor = 2810;

QString ConditionText(const AccessLogFilter& f, const QString& kindName)
{
    // The texts go into one arg() call, which replaces all places in a single pass, so a "%4"
    // typed as a user ID is not filled in again. Patient 0 and kind 0 stand for no restriction and
    // print as 全て.
    const QString all = QStringLiteral("全て");
    return QStringLiteral("期間 %1～%2　ユーザーID %3　患者ID %4　種別 %5")
        .arg(f.from.toString(QStringLiteral("yyyy/MM/dd")), f.to.toString(QStringLiteral("yyyy/MM/dd")),
            f.userId.isEmpty() ? all : f.userId, f.patientId > 0 ? QString::number(f.patientId) : all,
            f.kind > 0 ? kindName : all);
}

void Heading(TplPrev& p, int top)
{
    // Title i stands between kRules[i] and kRules[i + 1], so six titles need seven edges. A new
    // column has to be added here, in kRules and in the cells of PrintList together.
    const QStringList titles{QStringLiteral("日時"), QStringLiteral("ユーザー"), QStringLiteral("種別"), QStringLiteral("患者"),
        QStringLiteral("サマリ"), QStringLiteral("内容")};
    for (int i = 0; i < titles.size(); ++i)
        PrintLabelCell(p, kRules[i], top, kRules[i + 1], top + kRowHeight, titles[i], 9);
}
}

TFrmAccessLog::TFrmAccessLog(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmAccessLog"));
    setWindowTitle(QStringLiteral("アクセスログ照会"));
    setWindowFlags(Qt::Window);
    Body()->addWidget(CaptionLabel(QStringLiteral("アクセスログ照会"), this));

    auto* cond = new QGridLayout;
    dtpFrom = new TDateEdit(false, this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new TDateEdit(false, this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    edtUSERID = TextEdit(this, "edtUSERID", 24, QStringLiteral("ユーザーIDで絞り込みます（空欄は全員）。"));
    nedtID = new TNumberEdit(this);
    nedtID->setObjectName(QStringLiteral("nedtID"));
    nedtID->SetMaximum(9999999999LL);
    nedtID->setToolTip(QStringLiteral("患者IDで絞り込みます（空欄は全患者）。"));
    cmbKind = new QComboBox(this);
    cmbKind->setObjectName(QStringLiteral("cmbKind"));
    // The item data is what Filter() passes on as the kind. 0 means all kinds, so a real kind
    // needs a number above 0.
    cmbKind->addItem(QStringLiteral("全て"), 0);
    for (AccessLog::Kind k : AccessLog::Kinds())
        cmbKind->addItem(AccessLog::KindText(k), int(k));
    bbtnSearch = CommandButton(this, "bbtnSearch", QStringLiteral("検索"), QStringLiteral("条件に合う記録を表示します。"));
    lblKENSU = ValueLabel(this, "lblKENSU", 120);
    auto* range = new QHBoxLayout;
    range->addWidget(dtpFrom);
    range->addWidget(new QLabel(QStringLiteral("～"), this));
    range->addWidget(dtpTo);
    range->addStretch(1);
    cond->addWidget(CaptionLabel(QStringLiteral("期間"), this), 0, 0);
    cond->addLayout(range, 0, 1);
    cond->addWidget(CaptionLabel(QStringLiteral("ユーザーID"), this), 0, 2);
    cond->addWidget(edtUSERID, 0, 3);
    cond->addWidget(CaptionLabel(QStringLiteral("患者ID"), this), 1, 0);
    cond->addWidget(nedtID, 1, 1);
    cond->addWidget(CaptionLabel(QStringLiteral("種別"), this), 1, 2);
    cond->addWidget(cmbKind, 1, 3);
    cond->addWidget(bbtnSearch, 1, 4);
    cond->addWidget(CaptionLabel(QStringLiteral("件数"), this), 0, 5);
    cond->addWidget(lblKENSU, 0, 6);
    cond->setColumnStretch(7, 1);
    Body()->addLayout(cond);

    dbgMei = new TKoruGrid(this);
    dbgMei->setObjectName(QStringLiteral("dbgMei"));
    // PrintList reads its cells from the same row set by these field names. It leaves out the last
    // three columns and joins ID and name for both user and patient.
    dbgMei->SetColumns({{QStringLiteral("LOGTEXT"), QStringLiteral("日時"), 150},
        {QStringLiteral("USERID"), QStringLiteral("ユーザーID"), 90},
        {QStringLiteral("USERNM"), QStringLiteral("ユーザー名"), 110}, {QStringLiteral("KINDNM"), QStringLiteral("種別"), 110},
        {QStringLiteral("ID"), QStringLiteral("患者ID"), 90, Qt::AlignRight},
        {QStringLiteral("KNJNAME"), QStringLiteral("患者氏名"), 120}, {QStringLiteral("SKEY"), QStringLiteral("サマリ"), 90},
        {QStringLiteral("DETAIL"), QStringLiteral("内容"), 300}, {QStringLiteral("DBUSER"), QStringLiteral("DBユーザー"), 90},
        {QStringLiteral("TERMADDR"), QStringLiteral("端末アドレス"), 110},
        {QStringLiteral("CLTEXT"), QStringLiteral("端末時刻（保留分）"), 150}});
    Body()->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnPrint = CommandButton(this, "bbtnPrint", QStringLiteral("印刷"), QStringLiteral("一覧を印刷します。"));
    bbtnCSV
        = CommandButton(this, "bbtnCSV", QStringLiteral(" CSV出力"), QStringLiteral("条件に合う記録をCSVファイルに出力します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral(" 閉じる"), QStringLiteral("処理を終了します。"));
    cmd->addWidget(bbtnPrint);
    cmd->addStretch(1);
    cmd->addWidget(bbtnCSV);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(bbtnSearch, &QPushButton::clicked, this, &TFrmAccessLog::bbtnSearchClick);
    // A lambda, because the bool that clicked sends does not fit PrintList's pointer parameter.
    connect(bbtnPrint, &QPushButton::clicked, this, [this] { PrintList(); });
    connect(bbtnCSV, &QPushButton::clicked, this, &TFrmAccessLog::bbtnCSVClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);

    // This month up to today, by the server's calendar.
    QDate today = QDate::currentDate();
    // If the server does not answer, the PC's own date set above stays and the window still opens
    // after the message.
    try {
        today = ServerToday();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    // On 15 May this gives 1 May to 15 May.
    dtpFrom->SetDate(QDate(today.year(), today.month(), 1));
    dtpTo->SetDate(today);
    // There is nothing to print until a search has brought rows.
    bbtnPrint->setEnabled(false);
    resize(1200, 700);
}

AccessLogFilter TFrmAccessLog::Filter() const
{
    AccessLogFilter f;
    f.from = dtpFrom->Date();
    f.to = dtpTo->Date();
    // Trimmed, so that a field holding only spaces counts as blank, which means all users.
    f.userId = edtUSERID->text().trimmed();
    f.patientId = nedtID->Value();
    f.kind = cmbKind->currentData().toInt();
    return f;
}

void TFrmAccessLog::bbtnSearchClick()
{
    const AccessLogFilter f = Filter();
    // Equal dates pass: they ask for a single day.
    if (f.from > f.to) {
        Msg::Warning(QStringLiteral("期間の開始日が終了日より後になっています。"));
        dtpFrom->setFocus();
        return;
    }
    // A fixed locale gives the same grouping on every PC: 12345 shows as 12,345.
    const QLocale numbers(QLocale::English);
    // The old count and the print button go first, so that a search that fails does not leave them
    // standing as if they were its result.
    lblKENSU->clear();
    bbtnPrint->setEnabled(false);
    try {
        m_count = AccessLogStore::Count(f);
    } catch (const DbError& e) {
        // The old rows would no longer belong to the conditions in the fields, so the grid is
        // emptied.
        dbgMei->SetRowSet(TRowSet());
        Msg::SearchFailure(e, {{"USERID", "ユーザーID"}});
        return;
    }
    // The first screenful shows with the count; the rest follows.
    const bool read = dbgMei->Load([&] {
        AccessLogStore::Read(
            f, m_count,
            [this, &numbers](TRowSet head) {
                // The head replaces the grid's old rows; the later portions are appended to it by
                // the second callback.
                dbgMei->SetRowSet(std::move(head));
                lblKENSU->setText(numbers.toString(m_count));
                // repaint() draws at once instead of waiting for the event loop, so the count and
                // first rows can be seen while the rest is read.
                lblKENSU->repaint();
                dbgMei->viewport()->repaint();
            },
            [this](QVector<QVector<QVariant>> rows) { dbgMei->AppendRows(std::move(rows)); });
    });
    if (!read)
        return;
    // Kept only after a complete load, so the printout's heading names the conditions its rows
    // were read with, whatever is typed afterwards.
    m_shown = f;
    lblKENSU->setText(numbers.toString(m_count));
    bbtnPrint->setEnabled(dbgMei->RowCount() > 0);
    // The grid may hold fewer rows than were counted; the user is then told so and pointed to the
    // CSV export.
    if (m_count > dbgMei->RowCount())
        Msg::Information(QStringLiteral("該当する記録が%1件あります。一覧には先頭の%2件を表示しています。\r\n"
                                        "すべての記録はCSV出力で出力できます。")
                             .arg(numbers.toString(m_count), numbers.toString(dbgMei->RowCount())));
}

bool TFrmAccessLog::PrintList(TplPrev* target)
{
    const TRowSet& rows = dbgMei->RowSet();
    if (rows.rowCount() == 0) {
        Msg::Warning(QStringLiteral("印刷する記録がありません。"));
        return false;
    }
    QDateTime printedAt = QDateTime::currentDateTime();
    try {
        // The printout carries the server's time; if it cannot be had, nothing is printed.
        printedAt = GetServerTime();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    PrintJob job(target);
    TplPrev& p = job.Document();
    p.SetTitle(QStringLiteral("アクセスログ"));
    // Override cursors stack, so this one needs its restoreOverrideCursor() below. A return added
    // between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    p.BeginDoc();
    p.SetFontName(kPrintFont);
    p.SetLineWidth(1);
    CellText(p, kRules.first(), 200, 800, 250, QStringLiteral("アクセスログ"), 12, H::Left, V::Top);
    p.SetFontSize(9);
    p.TextAt(kRules.last(), 240, printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), TplPrev::Corner::BottomRight);
    // The last arg() applies to the count's literal alone, so a "%1" in the conditions stays
    // untouched.
    CellText(p, kRules.first(), 260, kRules.last(), 310,
        ConditionText(m_shown, AccessLog::KindText(m_shown.kind)) + QStringLiteral("　%1件").arg(m_count), 9, H::Left);
    Heading(p, kHeadTop);
    int y = kHeadTop + kRowHeight;
    const auto text = [&rows](int r, const char* field) { return rows.value(r, QLatin1String(field)).toString(); };
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Page one has its first row at 373 and takes 56 rows, ending at 2781. Later pages have no
        // title block, start at 243 and take 59, ending at 2780; one more row would cross 2810.
        if (y + kRowHeight > kPageFloor) {
            p.NewPage();
            Heading(p, 200);
            y = 200 + kRowHeight;
        }
        // A record without a patient has a null ID; its cell stays blank instead of showing a 0.
        const QVariant id = rows.value(r, QStringLiteral("ID"));
        const QStringList cells{text(r, "LOGTEXT"), text(r, "USERID") + QLatin1Char(' ') + text(r, "USERNM"), text(r, "KINDNM"),
            id.isNull() ? QString() : QString::number(id.toLongLong()) + QLatin1Char(' ') + text(r, "KNJNAME"), text(r, "SKEY"),
            text(r, "DETAIL")};
        // The text is set in by 8 on the left and 4 on the right, to keep it off the vertical
        // rules.
        for (int c = 0; c < cells.size(); ++c)
            CellText(p, kRules[c] + 8, y, kRules[c + 1] - 4, y + kRowHeight, cells[c], 9, H::Left);
        PrintRules(p, kRules, y, y + kRowHeight);
        p.Line(kRules.first(), y + kRowHeight, kRules.last(), y + kRowHeight);
        y += kRowHeight;
    }
    PrintPageMarks(p, QStringLiteral("アクセスログ"));
    p.EndDoc();
    QApplication::restoreOverrideCursor();
    job.Show(this);
    return true;
}

void TFrmAccessLog::bbtnCSVClick()
{
    // Taken from the fields, not from m_shown: the export does not need a search before it.
    const AccessLogFilter f = Filter();
    if (f.from > f.to) {
        Msg::Warning(QStringLiteral("期間の開始日が終了日より後になっています。"));
        dtpFrom->setFocus();
        return;
    }
    const QString path = AskExportPath(this, QStringLiteral("アクセスログ"), QStringLiteral("アクセスログ.csv"));
    if (path.isEmpty())
        return;
    TCsvFile file;
    QString error;
    if (!file.Open(path, &error)) {
        Msg::Error(error);
        return;
    }
    AddLines(file, AccessLogStore::CsvHeaderLines(f, cmbKind->currentText()));
    qint64 written = 0;
    bool stopped = false;
    try {
        TWorkProgress progress(this, QStringLiteral("アクセスログを出力しています"));
        // The rows come in portions and are written as they come, so the whole log need not be in
        // memory. What Step() returns is passed back to the reader after each portion.
        AccessLogStore::ReadAll(f, [&](const TRowSet& rows) {
            for (int r = 0; r < rows.rowCount(); ++r)
                file.AddRow(AccessLogStore::CsvLine(rows, r));
            written += rows.rowCount();
            return progress.Step(written);
        });
        // Asked for inside the block, because the progress object is gone after it.
        stopped = progress.Stopped();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    // A stopped run, like a failed one, returns before FinishCsvFile() and leaves no export
    // record.
    if (stopped) {
        Msg::Information(StoppedText());
        return;
    }
    // The log's own file names patients too: it is an export like the others.
    if (FinishCsvFile(file, WrittenText(written))) {
        // The log entry takes the header without its first and last line: of five lines, the
        // second to the fourth.
        const QVector<QStringList> header = AccessLogStore::CsvHeaderLines(f, cmbKind->currentText());
        AccessLog::Record(AccessLog::Kind::Export, f.patientId, 0, 0,
            ExportDetail(QStringLiteral("アクセスログCSV"), written, header.mid(1, header.size() - 2)));
    }
}
