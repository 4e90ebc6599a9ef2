/*
 * Composes the printed lists of a patient's diseases, operations, allergies and devices, and runs
 * the print step around them. PrintRecordList reads the patient and the server time, opens a print
 * job and hands its document to the compose callback. Each layout creates a ListDocument, which
 * begins the document and draws the page head, then carries a running y from row to row and calls
 * Finish. Before a row is drawn its height is checked against the page, and after it the y decides
 * whether the next one opens a new page. The tables span x 170 to 1930.
 */
#include "RecordPrintU.h"
#include "CommonU.h"
#include "DbError.h"
#include "EraDate.h"
#include "MsgU.h"
#include "PlPrev.h"
#include "PlSetPrinter.h"
#include "PrintFormU.h"
#include "PrintoutHeadU.h"

#include <QApplication>

#include <algorithm>
#include <exception>

using H = koru::print::HAlign;
using V = koru::print::VAlign;

namespace {

const QColor kSilver(192, 192, 192);

// The list's first row starts below the patient block.
constexpr int kListTop = 360;
// A page's rows start under a line across at this y.
constexpr int kContinuedTop = 200;
// A row whose bottom passes this y is the page's last.
constexpr int kLastRowBottom = 2750;
// No frame reaches below this y: the lowest line a continued row closes at.
constexpr int kPageFloor = 2810;

QString Ymd(const QDate& d) { return IsEmptyDate(d) ? QString() : d.toString(QStringLiteral("yyyy/M/d")); }

// A table's column heading: a silver row across the table, its rules and its
// titles from their x to the next rule.
struct ColumnTitle {
    int x;
    QString text;
    H h = H::Left;
};
// A title's cell ends at the first rule strictly right of its x, so `rules` must be in ascending
// order. With the disease list's rules, a title at 282 ends at 710, one at exactly 710 ends at
// 830, and one at 1310 finds no further rule and ends at the table's edge, 1930. The outer edges
// are left out of `rules` because the rectangle draws them.
void ColumnHeading(TplPrev& p, int top, int height, const QVector<int>& rules, const QVector<ColumnTitle>& titles)
{
    // Set for every heading, because the allergy layout switches the brush to black for its ticks
    // and may draw a second heading after them.
    p.SetBrushColor(kSilver);
    p.Rectangle(170, top, 1930, top + height);
    PrintRules(p, rules, top, top + height);
    for (const ColumnTitle& t : titles) {
        const auto next = std::upper_bound(rules.begin(), rules.end(), t.x);
        const int right = next == rules.end() ? 1930 : *next;
        if (t.h == H::Center)
            Centred(p, t.x, top, right, top + height, t.text);
        else
            CellText(p, t.x, top, right, top + height, t.text, 10, t.h);
    }
}

// The pieces the four list layouts share: the page head, the page breaks
// between rows, and the page marks at the end.
class ListDocument {
public:
    // Begins the document, so nothing may be drawn before this object exists. It keeps references
    // to `p` and `head`, and both must outlive it.
    ListDocument(TplPrev& p, const RecordListHead& head, const QString& pageTitle) : p(p), head(head)
    {
        p.BeginDoc();
        p.SetFontName(kPrintFont);
        p.SetLineWidth(1);
        CellText(p, 170, 200, 560, 250, pageTitle, 12, H::Left, V::Top);
        p.SetFontSize(9);
        p.TextAt(1930, 240, head.printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), TplPrev::Corner::BottomRight);
        PatientBlock();
    }

    void Finish()
    {
        // The name is filled in last, so a percent sign followed by a digit in it is not taken for
        // a place marker. The marks are drawn while the document is still open, hence before
        // EndDoc.
        PrintPageMarks(p, QStringLiteral("患者ID %1　%2").arg(head.id).arg(head.patient.name.trimmed()));
        p.EndDoc();
    }

    // A row taller than what is left of the page starts on the next one.
    int RowOnPage(int y, int height) { return y + height > kPageFloor ? ContinuedPage() : y; }
    // After a row: the next one goes on a new page once this one passed 2750.
    int NextRow(int bottom, bool more) { return more && bottom > kLastRowBottom ? ContinuedPage() : bottom; }
    // Returns the y where rows go on. The line across closes the top of the first row, since the
    // column heading is not repeated on a new page.
    int ContinuedPage()
    {
        p.NewPage();
        p.Line(170, kContinuedTop, 1930, kContinuedTop);
        return kContinuedTop;
    }

    TplPrev& p;

private:
    // An empty birth date leaves both the birth and the age blank. The age is counted to the day
    // of the printed stamp, so the two agree on the page. The frame ends at 336, above the list's
    // top at 360.
    void PatientBlock()
    {
        const SummaryPatient& pt = head.patient;
        QString birth, age;
        if (!IsEmptyDate(pt.birth)) {
            birth = QStringLiteral("(%1)%2").arg(EraYearText(pt.birth), Ymd(pt.birth));
            age = QString::number(CalcAge(head.printedAt.date(), pt.birth)) + QStringLiteral(" 歳");
        }
        PrintPatientRows(p, 250, head.id, pt, birth, age);
        p.FrameRect(170, 250, 1930, 336);
    }

    const RecordListHead& head;
};

// Indexed directly by TENKI, so a caller must check for 1 to 4 first; the disease list prints a
// blank for other values.
const QString kTenki[]
    = {QString(), QStringLiteral("軽快"), QStringLiteral("不変"), QStringLiteral("悪化"), QStringLiteral("死亡")};

} // namespace

void ComposeDiseaseList(TplPrev& p, const RecordListHead& head, const QVector<TrecByo>& rows)
{
    ListDocument doc(p, head, QStringLiteral("患者病名印刷"));
    // These rules include the outer edges 170 and 1930, unlike the heading's, because a body row
    // has no rectangle of its own drawn here.
    const QVector<int> rules{170, 272, 710, 830, 1010, 1180, 1300, 1930};
    ColumnHeading(p, kListTop, 43, {272, 710, 830, 1010, 1180, 1300},
        {{180, QStringLiteral("№"), H::Center}, {282, QStringLiteral("病名")}, {710, QStringLiteral("ICD-10"), H::Center},
            {830, QStringLiteral("発生時期"), H::Center}, {1020, QStringLiteral("登録日")},
            {1180, QStringLiteral("転帰"), H::Center}, {1310, QStringLiteral("コメント")}});
    int y = kListTop + 43;
    for (int i = 0; i < rows.size(); ++i) {
        const TrecByo& b = rows[i];
        const QString name = b.BYONM + (b.DISTKBN == 1 ? QStringLiteral("疑い") : QString());
        // Down to 7 points on one line; longer names wrap at 6 points from
        // the row's top, and the row grows to hold every line.
        const FittedText fitted = FitText(name, 433, 10, 7);
        // One line's cell is 43 high and is the minimum; a wrapped name of height 60 makes the row
        // 61. The comment is not counted here, as its lines are handed to ContinuingRow
        // separately.
        const int height = std::max(43, fitted.Height() + 1);
        // Must come before any drawing of the row, or its cells would be split over two pages. A
        // row of 80 at y 2740 would end at 2820, past 2810, and so moves to y 200 of a new page.
        y = doc.RowOnPage(y, height);
        CellText(p, 176, y, 260, y + 43, b.BNO > 0 ? QString::number(b.BNO) : QString(), 10, H::Right);
        if (fitted.Wrapped())
            DrawFitted(p, 275, y, 708, y + height, fitted, H::Left, V::Top);
        else
            DrawFitted(p, 277, y, 710, y + 43, fitted, H::Left);
        Centred(p, 710, y, 830, y + 43, b.ICD102013);
        Centred(p, 830, y, 1010, y + 43, PrintOnsetText(b.HJIKI));
        Centred(p, 1010, y, 1180, y + 43, Ymd(b.ADDDTE));
        Centred(p, 1180, y, 1300, y + 43, b.TENKI >= 1 && b.TENKI <= 4 ? kTenki[b.TENKI] : QString());
        y = ContinuingRow(p, y, height, {{PrintTextLines(b.BIKO), 1305, 1925}}, rules, kContinuedTop, 9);
        // A bottom of 2763 sends the next row to a new page, while exactly 2750 does not. After
        // the last row no page is opened, so the list never ends on an empty one.
        y = doc.NextRow(y, i + 1 < rows.size());
    }
    doc.Finish();
}

void ComposeOperationList(TplPrev& p, const RecordListHead& head, const QVector<TrecOpe>& rows)
{
    ListDocument doc(p, head, QStringLiteral("登録手術情報一覧"));
    PrintLabelCell(p, 170, kListTop, 350, kListTop + 48, QStringLiteral("手術・手技"), 10);
    ColumnHeading(p, kListTop + 48, 48, {350, 850, 950, 1320},
        {{180, QStringLiteral("実施日"), H::Center}, {360, QStringLiteral("内容")}, {850, QStringLiteral("CODE"), H::Center},
            {960, QStringLiteral("術者/助手")}, {1330, QStringLiteral("コメント")}});
    const QVector<int> rules{170, 350, 850, 950, 1320, 1930};
    // The label cell and the column heading take 48 each, so the rows start at 456.
    int y = kListTop + 96;
    for (int i = 0; i < rows.size(); ++i) {
        const TrecOpe& o = rows[i];
        // The width is that of the column from 850 to 950 less the inset on both sides, the same
        // span the code is drawn in below.
        const FittedText code = FitText(o.KCODE, 100 - 2 * kCentredInset);
        const FittedText staff = FitText(OperatingStaffText(o), 365);
        // Only the code and the staff set the height; the operation's name and the comment go to
        // ContinuingRow as lines. A taller text of 70 gives a row of 76.
        const int height = std::max(48, std::max(code.Height(), staff.Height()) + 6);
        y = doc.RowOnPage(y, height);
        Centred(p, 170, y, 350, y + 48, Ymd(o.OPEDTE));
        DrawFitted(p, 850 + kCentredInset, y, 950 - kCentredInset, y + height, code, H::Center);
        DrawFitted(p, 955, y, 1320, y + height, staff, H::Left);
        // The name starts clear of the rule at 350 rather than on it.
        y = ContinuingRow(
            p, y, height, {{PrintTextLines(o.OPENM), 355, 845}, {PrintTextLines(o.COMM), 1325, 1925}}, rules, kContinuedTop, 9);
        y = doc.NextRow(y, i + 1 < rows.size());
    }
    doc.Finish();
}

namespace {

void NoAllergyBox(TplPrev& p, const TrecAlle& a)
{
    const int top = kListTop, bottom = kListTop + 43;
    PrintLabelCell(p, 170, top, 560, bottom, QStringLiteral("アレルギー・不適応反応"), 10, H::Center, 10);
    PrintLabelCell(p, 700, top, 870, bottom, QStringLiteral("登録日"), 10);
    p.FrameRect(170, top, 1050, bottom);
    PrintRules(p, {560, 700, 870}, top, bottom);
    Centred(p, 560, top, 700, bottom, QStringLiteral("なし"));
    Centred(p, 870, top, 1050, bottom, Ymd(a.ADDDTE), 9);
}

// The square is 20 wide and 21 high; with 11 above it and 11 below, it sits in the middle of a 43
// high line.
void CheckSquare(TplPrev& p, int x, int y, bool on)
{
    if (on) {
        p.SetBrushColor(Qt::black);
        p.Rectangle(x, y + 11, x + 20, y + 32);
    } else {
        p.FrameRect(x, y + 11, x + 20, y + 32);
    }
}

// One section of allergies ("あり" for kind 1, "不詳" for kind 2) from y.
int AllergySection(ListDocument& doc, int y, int kind, const QVector<TrecAlle>& rows)
{
    // Draws through the shared document, so page breaks made by `doc` and the cells drawn here
    // concern the same page.
    TplPrev& p = doc.p;
    PrintLabelCell(p, 170, y, 560, y + 43, QStringLiteral("アレルギー・不適応反応"), 10, H::Center, 10);
    p.FrameRect(170, y, 700, y + 43);
    Centred(p, 560, y, 700, y + 43, kind == 1 ? QStringLiteral("あり") : QStringLiteral("不詳"));
    y += 43;
    ColumnHeading(p, y, 43, {435, 700, 880, 1060, 1560},
        {{180, QStringLiteral("食品・薬物等")}, {445, QStringLiteral("反応")}, {710, QStringLiteral("発生時期")},
            {890, QStringLiteral("登録日")}, {1070, QStringLiteral("確認法")}, {1570, QStringLiteral("コメント")}});
    y += 43;
    const QVector<int> rules{170, 435, 700, 880, 1060, 1560, 1930};
    for (int i = 0; i < rows.size(); ++i) {
        const TrecAlle& a = rows[i];
        const FittedText what = FitText(a.ALLEHIN, 255);
        const FittedText reaction = FitText(a.HANNOU, 255);
        // The taller of substance and reaction decides, with 43 as the minimum: heights of 50 and
        // 30 give a row of 52. The dates and check squares stay on the row's first 43.
        const int height = std::max(43, std::max(what.Height(), reaction.Height()) + 2);
        y = doc.RowOnPage(y, height);
        DrawFitted(p, 180, y, 435, y + height, what, H::Left);
        DrawFitted(p, 445, y, 700, y + height, reaction, H::Left);
        Centred(p, 700, y, 880, y + 43, PrintOnsetText(a.HJIKI));
        Centred(p, 880, y, 1060, y + 43, Ymd(a.ADDDTE));
        CheckSquare(p, 1080, y, a.KAFAMY == 1);
        CellText(p, 1105, y, 1320, y + 43, QStringLiteral("本人・家族申告"), 8, H::Left);
        CheckSquare(p, 1320, y, a.KAHOSP == 1);
        CellText(p, 1345, y, 1560, y + 43, kind == 1 ? QStringLiteral("医療従事者申告") : QStringLiteral("医療従事者確認"), 8,
            H::Left);
        y = ContinuingRow(p, y, height, {{PrintTextLines(a.COMM), 1565, 1925}}, rules, kContinuedTop, 9);
        y = doc.NextRow(y, i + 1 < rows.size());
    }
    // The bottom of the last row, from which the caller places the next section.
    return y;
}

} // namespace

// A first row of kind 0 prints the "なし" box alone and ignores further rows. Otherwise kind 1 comes
// before kind 2, whatever their order in `rows`, and a kind without rows gets no headings. With no
// rows at all, only the page head and the page marks are printed.
void ComposeAllergyList(TplPrev& p, const RecordListHead& head, const QVector<TrecAlle>& rows)
{
    ListDocument doc(p, head, QStringLiteral("登録アレルギー一覧"));
    if (!rows.isEmpty() && rows.first().HKBN == 0) {
        NoAllergyBox(p, rows.first());
    } else {
        int y = kListTop;
        bool first = true;
        for (int kind : {1, 2}) {
            QVector<TrecAlle> section;
            for (const TrecAlle& a : rows)
                if (a.HKBN == kind)
                    section << a;
            if (section.isEmpty())
                continue;
            // The second section's headings start a page once the list passed
            // 2750, and also where they and a first row would not fit.
            if (!first && (y > kLastRowBottom || y + 3 * 43 > kPageFloor)) {
                // The 3 * 43 covers the section label, the column heading and one row of least
                // height: from y 2700 they would end at 2829, past 2810. ContinuedPage is not
                // used, as its line across is meant for rows without a heading, while a section
                // brings its own frame.
                p.NewPage();
                y = kContinuedTop;
            }
            first = false;
            y = AllergySection(doc, y, kind, section);
        }
    }
    doc.Finish();
}

void ComposeDeviceList(TplPrev& p, const RecordListHead& head, const QVector<TrecDevi>& rows)
{
    ListDocument doc(p, head, QStringLiteral("登録デバイス一覧"));
    PrintLabelCell(p, 170, kListTop, 435, kListTop + 43, QStringLiteral("デバイス情報"), 10);
    ColumnHeading(p, kListTop + 43, 43, {435, 610},
        {{180, QStringLiteral("デバイス")}, {445, QStringLiteral("装着日")}, {620, QStringLiteral("コメント")}});
    const QVector<int> rules{170, 435, 610, 1930};
    int y = kListTop + 86;
    for (int i = 0; i < rows.size(); ++i) {
        const TrecDevi& d = rows[i];
        const FittedText device = FitText(d.DEVICE, 255);
        // The width runs from 620 to the table's edge at 1930. Unlike in the other lists, the
        // comment is fitted and counts towards the height, so the row moves to a new page whole.
        const FittedText comment = FitText(d.COMM, 1310);
        const int height = std::max(43, std::max(device.Height(), comment.Height()) + 2);
        y = doc.RowOnPage(y, height);
        DrawFitted(p, 180, y, 435, y + height, device, H::Left);
        CellText(p, 445, y, 610, y + 43, Ymd(d.ADDDTE), 10, H::Left);
        DrawFitted(p, 620, y, 1930, y + height, comment, H::Left);
        // No texts are passed to continue, since every cell has been drawn above; the call still
        // gets the rules and gives the row's bottom.
        y = ContinuingRow(p, y, height, {}, rules, kContinuedTop, 10);
        y = doc.NextRow(y, i + 1 < rows.size());
    }
    doc.Finish();
}

bool PrintRecordList(QWidget* parent, qint64 id, const RecordListPrintout& printout, TplPrev* target)
{
    RecordListHead head;
    head.id = id;
    try {
        // Read before the print job is created, so a missing patient or a database error returns
        // without a document or a preview.
        const std::optional<SummaryPatient> patient = SummaryDocumentReader::ReadPatient(id);
        if (!patient) {
            Msg::Warning(QStringLiteral("この患者IDは存在しません。"));
            return false;
        }
        head.patient = *patient;
        head.printedAt = GetServerTime();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }

    PrintJob job(target);
    TplPrev& prev = job.Document();
    prev.SetTitle(printout.previewTitle);
    prev.SetMargins(printout.margins.left(), printout.margins.top(), printout.margins.right(), printout.margins.bottom());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The error is held back so that the document is ended, the cursor restored and the preview
    // shown before it goes on to the caller.
    std::exception_ptr failure;
    try {
        printout.compose(prev, head);
    } catch (...) {
        failure = std::current_exception();
    }
    // A layout that ran to its end has already called EndDoc in Finish; the document is still open
    // here only when composing broke off.
    if (prev.IsComposing())
        prev.EndDoc();
    // Override cursors stay until they are restored, so this comes before Show; otherwise the
    // hourglass would remain over the preview.
    QApplication::restoreOverrideCursor();
    job.Show(parent);
    if (failure)
        std::rethrow_exception(failure);
    return true;
}
