/*
 * Fits text into boxes and carries table rows across pages for A4 printouts drawn on a TplPrev.
 * CellText measures with FitText and draws with DrawFitted; the label, centred and page-mark
 * helpers build on it. ContinuingRow prints columns until their lines run out, taking its page
 * limits from LastRowStart and PageBottomFor. Drawing changes the document's font size, so code
 * that relies on a size sets it again or restores it.
 */
#include "PrintFormU.h"
#include "LineWrap.h"
#include "PlPrev.h"
#include "PlSetPrinter.h"
#include "PreviewWindow.h"
#include "PrintFonts.h"

#include <QColor>

#include <algorithm>
#include <cmath>

using koru::print::HAlign;
using koru::print::VAlign;

namespace {

constexpr int kSmallestSize = 6;
const QString kEllipsis = QStringLiteral("…");

qreal WidthAt(const QString& fontName, int size, const QString& text)
{
    return koru::print::PageMetrics(fontName, size).horizontalAdvance(text);
}

// The longest beginning of `row` that fits `width` with "…" after it.
QString CutWithEllipsis(const QString& fontName, int size, QString row, qreal width)
{
    // Measured with the "…" included, so the result fits once it is added. A surrogate pair goes
    // as a whole, since half of one is no character. If nothing fits, "…" stands alone.
    while (!row.isEmpty() && WidthAt(fontName, size, row + kEllipsis) > width)
        row.chop(row.size() >= 2 && row.at(row.size() - 1).isLowSurrogate() ? 2 : 1);
    return row + kEllipsis;
}

} // namespace

void SetUpA4Portrait(TplSetPrinter& setup)
{
    setup.SetPrinterName(TplSetPrinter::DefaultPrinterName());
    setup.ReadPrinterInfo();
    setup.SetPaperNumber(TplSetPrinter::kPaperA4);
    setup.SetOrientation(TplSetPrinter::Orientation::Portrait);
    setup.Apply();
}

PrintJob::PrintJob(TplPrev* target) : m_document(target ? target : &m_own)
{
    if (!target) {
        SetUpA4Portrait(m_setup);
        m_own.SetPrinterSetup(&m_setup);
    }
}

void PrintJob::Show(QWidget* parent)
{
    if (m_document == &m_own)
        koru::print::ShowPreview(m_own, parent);
}

FittedText FitText(const QString& text, int width, int startSize, int smallestOneLine, const QString& fontName)
{
    FittedText f;
    f.size = std::max(startSize, kSmallestSize);
    if (!text.isEmpty()) {
        // f.size is at least 6 here, which keeps the clamp's bounds in order. With a start of 10
        // and a floor of 8, sizes 10, 9 and 8 are tried; text too wide at 8 skips 7 and is wrapped
        // at 6.
        const int floor = std::clamp(smallestOneLine, kSmallestSize, f.size);
        while (f.size > floor && WidthAt(fontName, f.size, text) > width)
            --f.size;
        if (WidthAt(fontName, f.size, text) <= width) {
            f.rows = QStringList{text};
        } else {
            f.size = kSmallestSize;
            const auto measure = [&fontName](const QString& s) { return WidthAt(fontName, kSmallestSize, s); };
            for (const koru::print::WrappedRow& row : koru::print::WrapLine(text, width, measure))
                f.rows << row.text;
        }
    }
    f.rowHeight = koru::print::FontHeightForSize(f.size);
    return f;
}

void DrawFitted(TplPrev& p, int left, int top, int right, int bottom, const FittedText& f, HAlign h, VAlign v)
{
    if (f.rows.isEmpty())
        return;
    p.SetFontSize(f.size);
    if (!f.Wrapped()) {
        p.TextRect(left, top, right, bottom, f.rows.first(), h, v);
        return;
    }
    // At least one row is drawn, even in a box lower than a row. For example, a box 86 high with
    // rows of 25 holds 3; of 5 rows the third is cut with "…", and the centred block of 75 starts
    // 5 below the top.
    const int capacity = std::max(1, (bottom - top) / f.rowHeight);
    QStringList rows = f.rows.mid(0, capacity);
    if (rows.size() < f.rows.size())
        rows.last() = CutWithEllipsis(p.FontName(), f.size, rows.last(), right - left);
    const int height = int(rows.size()) * f.rowHeight;
    int y = v == VAlign::Top ? top : v == VAlign::Bottom ? bottom - height : top + (bottom - top - height) / 2;
    for (const QString& row : rows) {
        p.TextRect(left, y, right, y + f.rowHeight, row, h, VAlign::Center);
        y += f.rowHeight;
    }
}

void CellText(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int startSize, HAlign h, VAlign v)
{
    DrawFitted(p, left, top, right, bottom, FitText(text, right - left, startSize, kSmallestSize, p.FontName()), h, v);
}

void PrintLabelCell(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int size, HAlign h, int inset)
{
    p.SetBrushColor(QColor(192, 192, 192));
    p.Rectangle(left, top, right, bottom);
    // The left inset never falls below kCentredInset, so the default of 0 still keeps the text off
    // the rule.
    CellText(p, left + std::max(inset, kCentredInset), top, right - kCentredInset, bottom, text, size, h, VAlign::Center);
}

void PrintRules(TplPrev& p, const QVector<int>& xs, int top, int bottom)
{
    for (int x : xs)
        p.Line(x, top, x, bottom);
}

QStringList PrintTextLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.trimmed().isEmpty())
        return {};
    // Blank lines inside the text stay as empty rows, and a closing line break adds one more: "a",
    // LF, "b", LF gives three lines.
    return t.split(QLatin1Char('\n'));
}

int RowFullHeight(const QString& fontName, int size)
{
    const QFontMetricsF& m = koru::print::PageMetrics(fontName, size);
    return int(std::ceil(m.ascent() + m.descent() + m.leading()));
}

// The result is the last 32-step from top + 5 whose row still ends by 2810. For top 180 and height
// 32, room is 2593, which holds 81 steps: the row starts at 2777 and ends at 2809. A room of -1
// gives -1 step, where plain division would give 0 and let the row overrun.
int LastRowStart(int top, int rowHeight)
{
    const int first = top + 5;
    const int height = std::max(rowHeight, 32);
    // Rounded down also below zero: a frame that starts too low for one
    // more row takes none on this page.
    const int room = 2810 - height - first;
    return first + 32 * (room >= 0 ? room / 32 : -((31 - room) / 32));
}

int PageBottomFor(int top, int rowHeight) { return LastRowStart(top, rowHeight) + std::max(rowHeight, 32); }

// The last row began at lastY - 32. A height of 40 closes the frame at lastY + 8; up to 37 the
// plain gap of 5 decides.
int BelowRows(int lastY, int rowHeight) { return std::max(lastY + 5, lastY - 32 + rowHeight); }

// The columns are taken by value because their lines are used up as they print; the caller's lists
// stay whole. `rules` must not be empty, since its first and last entries give the ends of the
// lines across.
int ContinuingRow(
    TplPrev& p, int top, int minHeight, QVector<RowColumn> cols, const QVector<int>& rules, int firstLine, int fontSize)
{
    int rowTop = top;
    int lastY = top;
    const int full = RowFullHeight(p.FontName(), fontSize);
    for (;;) {
        p.SetFontSize(fontSize);
        bool rest = false;
        lastY = rowTop + 5;
        for (RowColumn& c : cols) {
            // What is left in c.lines after this call did not fit the page. One column with lines
            // left is enough to continue the whole row.
            lastY = std::max(lastY, p.PrintLines(c.lines, c.left, rowTop + 5, c.right, LastRowStart(rowTop, full), 32));
            rest = rest || !c.lines.isEmpty();
        }
        if (!rest)
            break;
        const int pageBottom = PageBottomFor(rowTop, full);
        PrintRules(p, rules, rowTop, pageBottom);
        p.Line(rules.first(), pageBottom, rules.last(), pageBottom);
        p.NewPage();
        p.Line(rules.first(), firstLine, rules.last(), firstLine);
        rowTop = firstLine;
    }
    // minHeight counts from the row's top on its final page. With no text printed there, lastY is
    // still rowTop + 5 and no full row height is reserved.
    const int bottom = std::max(rowTop + minHeight, lastY > rowTop + 5 ? BelowRows(lastY, full) : lastY + 5);
    PrintRules(p, rules, rowTop, bottom);
    p.Line(rules.first(), bottom, rules.last(), bottom);
    return bottom;
}

void PrintPageMarks(TplPrev& p, const QString& owner)
{
    // CellText changes the font size, so it is saved here and put back at the end, with the last
    // page selected again. The total is only right once all pages exist.
    const int size = p.FontSize();
    const int count = p.PageCount();
    // Above every layout: the first page's title starts at 200, a continued
    // page's first line at 180.
    constexpr int kTop = 130, kBottom = 165;
    for (int page = 0; page < count; ++page) {
        p.SelectPage(page);
        CellText(
            p, 1730, kTop, 1930, kBottom, QStringLiteral("%1/%2").arg(page + 1).arg(count), 8, HAlign::Right, VAlign::Bottom);
        if (page > 0)
            CellText(p, 170, kTop, 1700, kBottom, owner, 8, HAlign::Left, VAlign::Bottom);
    }
    p.SelectPage(count - 1);
    p.SetFontSize(size);
}

void Centred(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int size)
{
    CellText(p, left + kCentredInset, top, right - kCentredInset, bottom, text, size, HAlign::Center);
}
