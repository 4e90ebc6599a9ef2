#pragma once

// The print-preview component: a document is composed page by page in page
// units (tenths of a millimetre on the paper of the attached printer set-up,
// 2100 × 2970 for A4 portrait), recorded once, and then shown in a modal
// preview window, printed, or written to PDF from the same recording.

#include "PrintOps.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMargins>
#include <QSize>
#include <QStringList>

#include <optional>

class QWidget;
class TplSetPrinter;

class TplPrev {
public:
    using HAlign = koru::print::HAlign;
    using VAlign = koru::print::VAlign;
    using Corner = koru::print::Corner;

    TplPrev();
    TplPrev(const TplPrev&) = delete;
    TplPrev& operator=(const TplPrev&) = delete;

    // The printer set-up whose applied paper and printer the next document uses.
    void SetPrinterSetup(TplSetPrinter* setup) { setup_ = setup; }
    TplSetPrinter* PrinterSetup() const { return setup_; }

    // The preview window's caption and the printed and PDF document's name.
    void SetTitle(const QString& title) { title_ = title; }
    QString Title() const { return title_; }

    // Composition. BeginDoc discards the previous document and starts an empty
    // first page; NewPage starts another empty page. Drawing outside
    // BeginDoc … EndDoc throws std::logic_error.
    void BeginDoc();
    void NewPage();
    // Drawing goes on on an earlier page (0-based) until NewPage or the next
    // SelectPage; for marks that need the page count, such as "2/5".
    void SelectPage(int page);
    void EndDoc();
    bool IsComposing() const { return composing_; }

    // Drawing state for the following calls.
    void SetFontName(const QString& name);
    QString FontName() const { return fontName_; }
    void SetFontSize(int points);
    int FontSize() const { return fontSize_; }
    void SetLineWidth(int width) { lineWidth_ = width; }
    int LineWidth() const { return lineWidth_; }
    void SetBrushColor(const QColor& color) { brushColor_ = color; }
    QColor BrushColor() const { return brushColor_; }

    // Width of a text in page units in the current font.
    int TextWidth(const QString& text) const;
    qreal TextWidthF(const QString& text) const;

    // Size of the page being composed, in page units.
    QSize PageSize() const { return pageSize_; }

    // The margins of the sheet the document keeps clear, in page units; the
    // preview outlines the area inside them. Kept with the document.
    void SetMargins(int left, int top, int right, int bottom) { margins_ = QMargins(left, top, right, bottom); }
    QMargins Margins() const { return margins_; }

    void Line(int x1, int y1, int x2, int y2);
    void FrameRect(int left, int top, int right, int bottom);
    void FillRect(int left, int top, int right, int bottom);
    void Rectangle(int left, int top, int right, int bottom);

    // One line of text in a rectangle, transparent, never wrapped; a text
    // wider than the rectangle runs over its edges.
    void TextRect(int left, int top, int right, int bottom, const QString& text, HAlign h, VAlign v);
    // A text with the given corner at (x, y).
    void TextAt(int x, int y, const QString& text, Corner corner);

    // Prints lines into the box, each wrapped at the box's width under the
    // Japanese line-breaking rules, every row but a line's last spread to the
    // width; rows are rowHeight apart from top. Printed lines leave the list.
    // When the next row would start below bottom, printing stops and the
    // unprinted rest (also the rest of a partly printed line) stays at the
    // front of the list. Returns the y just below the last printed row (top
    // when nothing was printed).
    int PrintLines(QStringList& lines, int left, int top, int right, int bottom, int rowHeight);

    // The recorded document.
    int PageCount() const { return int(pages_.size()); }
    const QList<koru::print::PrintPage>& Pages() const { return pages_; }
    QList<koru::print::TextRecord> TextRecords() const;

    // Prints the document on the set-up printer (the system default when none
    // is named). False when no printer is available or printing failed.
    bool Print() const;
    // Writes the document as a PDF file at path, without asking anything.
    bool SavePdf(const QString& path) const;

private:
    koru::print::PrintOp& Record(koru::print::PrintOp::Kind kind);
    void RequireComposing() const;
    const QFontMetricsF& Metrics() const;
    qreal CachedAdvance(const QString& grapheme) const;

    TplSetPrinter* setup_ = nullptr;
    QString title_;
    QSize pageSize_{2100, 2970};
    bool composing_ = false;
    QList<koru::print::PrintPage> pages_;
    int current_ = 0;
    QMargins margins_;

    QString fontName_;
    int fontSize_ = 10;
    int lineWidth_ = 1;
    QColor brushColor_ = Qt::white;

    mutable std::optional<const QFontMetricsF*> metrics_;
    mutable QHash<QString, qreal> advanceCache_; // single graphemes in the current font
};

// The point size at which text fits width (page units) in the named font:
// from startSize lowered by 1 while the text is wider and the size is above 6;
// never below 6, a text still too wide keeps 6.
int ShrinkToFit(int width, const QString& text, int startSize = 10, const QString& fontName = QStringLiteral("ＭＳ Ｐ明朝"));
