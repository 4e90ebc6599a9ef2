#pragma once
#include "PlPrev.h"
#include "PlSetPrinter.h"
#include "PrintOps.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

// Pieces every A4 printout of the client draws the same way.

inline const QString kPrintFont = QStringLiteral("ＭＳ Ｐ明朝");

// The system's default printer with A4 portrait paper, applied.
void SetUpA4Portrait(TplSetPrinter& setup);

// The document a print command composes: `target` when one is given (it is
// left there for the caller), else a document of its own on the system's
// default printer with A4 portrait paper, which Show previews.
class PrintJob {
public:
    explicit PrintJob(TplPrev* target);
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    TplPrev& Document() { return *m_document; }
    // Shows the preview modally, unless the document is the caller's.
    void Show(QWidget* parent);

private:
    TplSetPrinter m_setup;
    TplPrev m_own;
    TplPrev* m_document;
};

// A value laid out to stay inside its box: one line at the largest size from
// the starting size down to the smallest one-line size at which it fits; too
// wide even there, it is wrapped at 6 points into rows of the font's height.
struct FittedText {
    int size = 10;
    QStringList rows; // one row unless wrapped; empty for an empty text
    int rowHeight = 0;
    bool Wrapped() const { return rows.size() > 1; }
    int Height() const { return int(rows.size()) * rowHeight; }
};
FittedText FitText(
    const QString& text, int width, int startSize = 10, int smallestOneLine = 6, const QString& fontName = kPrintFont);

// Draws a fitted text in the box (left, top)–(right, bottom): one line aligned
// as asked; wrapped rows aligned h, the block centred (Center) or from the top
// (Top) or bottom. Rows the box cannot hold are left out, and the last row
// shown ends in "…" so the cut is seen.
void DrawFitted(TplPrev& p, int left, int top, int right, int bottom, const FittedText& f, koru::print::HAlign h,
    koru::print::VAlign v = koru::print::VAlign::Center);

// A value that must not cross the rules of its cell: fitted to the box's
// width from startSize, then drawn in the box.
void CellText(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int startSize, koru::print::HAlign h,
    koru::print::VAlign v = koru::print::VAlign::Center);

// A centred value keeps this far from the rules on either side.
constexpr int kCentredInset = 4;
// A value centred in its cell, clear of the rules on both sides.
void Centred(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int size = 10);

// A label cell: filled silver and outlined, its text at `size` points,
// `inset` in from the left edge, fitted inside the cell.
void PrintLabelCell(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int size,
    koru::print::HAlign h = koru::print::HAlign::Center, int inset = 0);

// Vertical rules at xs from top to bottom.
void PrintRules(TplPrev& p, const QVector<int>& xs, int top, int bottom);

// The lines of a multi-line value (CR LF or LF); none for a blank text.
QStringList PrintTextLines(const QString& text);

// The height a printed row of text takes below its top: the font's ascent,
// descent and leading. Descenders and the bottom strokes of kana reach below
// the 32 between rows, so a line under the last row must leave this much.
int RowFullHeight(const QString& fontName, int size);

// Rows of 32 begun at top + 5 continue a frame onto the next page. The last
// row a page takes is the lowest whose full height (`rowHeight`, at least 32)
// ends by 2810; PageBottomFor is where the line closing the page goes, just
// under that row, and LastRowStart is that row's top, so no row hangs across
// the line.
int PageBottomFor(int top, int rowHeight = 32);
int LastRowStart(int top, int rowHeight = 32);
// Where a frame closes under rows printed from top + 5 that ended at `lastY`
// (the top of the row after the last one): 5 under the last row, and never
// across the last row's full height.
int BelowRows(int lastY, int rowHeight);

// One column of a table row whose text is printed as a list of lines.
struct RowColumn {
    QStringList lines;
    int left = 0;
    int right = 0;
};

// Prints the columns of one table row from top + 5 in rows of 32 at
// `fontSize`. Where they do not fit the page, the row's rules are drawn to the
// page's last row boundary and closed with a line across, a new page begins
// with a line across at firstLine, and the columns go on there. The row ends
// at the larger of its top + minHeight and BelowRows; its rules and its bottom
// line are drawn there. rules run left to right, first and last
// being the table's edges. Returns the row's bottom.
int ContinuingRow(
    TplPrev& p, int top, int minHeight, QVector<RowColumn> cols, const QVector<int>& rules, int firstLine, int fontSize);

// Marks every page of the composed document, in a small line above the
// layout: "n/N" on each page and, from the second page on, whose pages they
// are (`owner`, e.g. the patient's ID and name). Call before EndDoc.
void PrintPageMarks(TplPrev& p, const QString& owner);
