/*
 * Records a document as lists of PrintOps, one list per page, and replays that recording to a
 * printer or a PDF file. BeginDoc has to come first; drawing calls then append to the current page
 * through Record, which stamps each op with the font, line width and brush in force, until EndDoc
 * closes composition. The pages stay available afterwards for Print, SavePdf and TextRecords. Text
 * measuring shares one metrics pointer and one table of advances, both tied to the current font.
 */
#include "PlPrev.h"

#include "LineWrap.h"
#include "PageReplay.h"
#include "PlSetPrinter.h"
#include "PrintFonts.h"

#include <QPdfWriter>
#include <QPrinter>

#include <stdexcept>

using koru::print::PrintOp;

namespace {

const QString kDefaultFontName = QStringLiteral("ＭＳ Ｐ明朝");

QRectF RectFromEdges(int left, int top, int right, int bottom) { return QRectF(left, top, right - left, bottom - top); }

} // namespace

TplPrev::TplPrev() : fontName_(kDefaultFontName) { }

// The page size is read from the set-up's applied settings here, so a later Apply reaches
// PageSize() with the next BeginDoc. Without a set-up the size stays as it was. Font, line width,
// brush, margins and title carry over from the previous document.
void TplPrev::BeginDoc()
{
    if (setup_)
        pageSize_ = setup_->PageSizeInPageUnits();
    pages_.clear();
    pages_.append(koru::print::PrintPage{});
    current_ = 0;
    composing_ = true;
}

void TplPrev::NewPage()
{
    RequireComposing();
    pages_.append(koru::print::PrintPage{});
    current_ = int(pages_.size()) - 1;
}

void TplPrev::SelectPage(int page)
{
    RequireComposing();
    if (page < 0 || page >= pages_.size())
        throw std::out_of_range("print preview: no such page");
    current_ = page;
}

void TplPrev::EndDoc() { composing_ = false; }

void TplPrev::SetFontName(const QString& name)
{
    if (name == fontName_)
        return;
    // Both caches hold measurements of the old font, so they must go whenever name or size
    // changes.
    fontName_ = name;
    metrics_.reset();
    advanceCache_.clear();
}

void TplPrev::SetFontSize(int points)
{
    if (points == fontSize_)
        return;
    fontSize_ = points;
    metrics_.reset();
    advanceCache_.clear();
}

// Looked up on first use after a font change. Just the address is kept, so the object PageMetrics
// refers to has to stay alive until the next change.
const QFontMetricsF& TplPrev::Metrics() const
{
    if (!metrics_)
        metrics_ = &koru::print::PageMetrics(fontName_, fontSize_);
    return **metrics_;
}

qreal TplPrev::TextWidthF(const QString& text) const { return Metrics().horizontalAdvance(text); }

int TplPrev::TextWidth(const QString& text) const { return qRound(TextWidthF(text)); }

qreal TplPrev::CachedAdvance(const QString& grapheme) const
{
    auto it = advanceCache_.constFind(grapheme);
    if (it == advanceCache_.constEnd())
        it = advanceCache_.insert(grapheme, TextWidthF(grapheme));
    return *it;
}

void TplPrev::RequireComposing() const
{
    if (!composing_)
        throw std::logic_error("print preview: drawing outside BeginDoc/EndDoc");
}

// The returned reference points into the current page's list; fill it in before recording the next
// op, which may move the list's storage.
PrintOp& TplPrev::Record(PrintOp::Kind kind)
{
    RequireComposing();
    PrintOp& op = pages_[current_].emplaceBack();
    op.kind = kind;
    op.fontName = fontName_;
    op.fontSize = fontSize_;
    op.lineWidth = lineWidth_;
    op.brushColor = brushColor_;
    return op;
}

void TplPrev::Line(int x1, int y1, int x2, int y2) { Record(PrintOp::Kind::Line).line = QLineF(x1, y1, x2, y2); }

void TplPrev::FrameRect(int left, int top, int right, int bottom)
{
    Record(PrintOp::Kind::Frame).rect = RectFromEdges(left, top, right, bottom);
}

void TplPrev::FillRect(int left, int top, int right, int bottom)
{
    Record(PrintOp::Kind::Fill).rect = RectFromEdges(left, top, right, bottom);
}

void TplPrev::Rectangle(int left, int top, int right, int bottom)
{
    Record(PrintOp::Kind::FillFrame).rect = RectFromEdges(left, top, right, bottom);
}

void TplPrev::TextRect(int left, int top, int right, int bottom, const QString& text, HAlign h, VAlign v)
{
    PrintOp& op = Record(PrintOp::Kind::Text);
    op.rect = RectFromEdges(left, top, right, bottom);
    op.text = text;
    op.hAlign = h;
    op.vAlign = v;
}

// Sizes the rectangle to the measured text and shifts it so that the chosen corner lands on (x,
// y). A text 300 wide and 35 high with BottomRight at (2000, 2900) gets left 1700 and top 2865.
void TplPrev::TextAt(int x, int y, const QString& text, Corner corner)
{
    const qreal w = TextWidthF(text);
    const qreal h = Metrics().height();
    PrintOp& op = Record(PrintOp::Kind::Text);
    switch (corner) {
    case Corner::TopLeft:
        op.rect = QRectF(x, y, w, h);
        break;
    case Corner::BottomLeft:
        op.rect = QRectF(x, y - h, w, h);
        break;
    case Corner::BottomRight:
        op.rect = QRectF(x - w, y - h, w, h);
        break;
    }
    op.text = text;
    op.hAlign = corner == Corner::BottomRight ? HAlign::Right : HAlign::Left;
    op.vAlign = corner == Corner::TopLeft ? VAlign::Top : VAlign::Bottom;
}

int TplPrev::PrintLines(QStringList& lines, int left, int top, int right, int bottom, int rowHeight)
{
    RequireComposing();
    const qreal width = right - left;
    const koru::print::TextMeasure measure = [this](const QString& text) {
        // Wrapping asks for every grapheme on its own, and the same few hundred
        // characters come back again and again.
        return text.size() <= 2 ? CachedAdvance(text) : TextWidthF(text);
    };

    int y = top;
    while (!lines.isEmpty()) {
        const QList<koru::print::WrappedRow> rows = koru::print::WrapLine(lines.first(), width, measure);
        for (const koru::print::WrappedRow& row : rows) {
            // Tests where the row starts, not where it ends. With top 100, bottom 200 and
            // rowHeight 50, rows go to 100, 150 and 200, and the next one stops at 250, which is
            // returned.
            if (y > bottom) {
                // Lines printed in full have already left the list, so cutting the printed rows
                // off the first one leaves exactly the rest to continue with on another page.
                lines.first().remove(0, row.start);
                return y;
            }
            // An empty row records nothing but still takes up its height.
            if (!row.text.isEmpty()) {
                PrintOp& op = Record(PrintOp::Kind::Text);
                op.rect = QRectF(left, y, width, rowHeight);
                op.text = row.text;
                // The gaps between the characters share what the row lacks of
                // the box width.
                const qsizetype characters = row.text.toUcs4().size();
                // Ten characters measuring 440 in a box 485 wide have nine gaps, each widened by
                // (485 - 440) / 9 = 5. A single character has no gap, and the test for it also
                // keeps the divisor above zero.
                const qreal natural = TextWidthF(row.text);
                if (row.full && characters > 1 && natural < width)
                    op.letterSpacing = (width - natural) / (characters - 1);
            }
            y += rowHeight;
        }
        lines.removeFirst();
    }
    return y;
}

QList<koru::print::TextRecord> TplPrev::TextRecords() const
{
    QList<koru::print::TextRecord> records;
    for (int page = 0; page < pages_.size(); ++page) {
        for (const PrintOp& op : pages_[page]) {
            if (op.kind == PrintOp::Kind::Text)
                records.append({page, op.rect, op.text});
        }
    }
    return records;
}

bool TplPrev::Print() const
{
    TplSetPrinter defaultSetup;
    QPrinter printer(QPrinter::HighResolution);
    // Without a set-up, a default one stands in: the system's default printer with A4 portrait.
    // The printer must be configured before ReplayDocument starts painting on it.
    if (!(setup_ ? setup_ : &defaultSetup)->ConfigurePrinter(printer))
        return false;
    printer.setDocName(title_);
    return koru::print::ReplayDocument(printer, pages_, pageSize_);
}

bool TplPrev::SavePdf(const QString& path) const
{
    QPdfWriter writer(path);
    writer.setTitle(title_);
    // ReplayPage scales to the device's size, so the resolution sets how fine the output is, not
    // how large it appears on the paper.
    writer.setResolution(600);
    writer.setPageLayout(setup_ ? setup_->AppliedPageLayout() : TplSetPrinter().AppliedPageLayout());
    return koru::print::ReplayDocument(writer, pages_, pageSize_);
}

// Measures with the same PageMetrics as TplPrev. If a text is 520 wide at 10 points and 470 at 9,
// a width of 480 gives 9.
int ShrinkToFit(int width, const QString& text, int startSize, const QString& fontName)
{
    return koru::print::ShrinkToFitSize(width, text, startSize,
        [&fontName](const QString& t, int size) { return koru::print::PageMetrics(fontName, size).horizontalAdvance(t); });
}
