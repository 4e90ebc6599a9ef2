#pragma once

// Line wrapping and font shrinking for printouts, free of any window or paint
// device: the caller passes how wide a text is, so the rules can be checked
// with any measure.

#include <QList>
#include <QString>

#include <functional>

namespace koru::print {

// Width of a text in the caller's units (page units on paper).
using TextMeasure = std::function<qreal(const QString& text)>;

// Width of a text when drawn at the given point size.
using SizedTextMeasure = std::function<qreal(const QString& text, int pointSize)>;

// One printed row of a wrapped line.
struct WrappedRow {
    qsizetype start = 0; // offset of the row in the line; the unprinted rest starts here
    QString text; // the row as drawn, without the spaces it broke after
    bool full = false; // not the line's last row: spread to the box width
};

// Japanese line-breaking rules on top of the Unicode line-break opportunities:
// these characters never begin a row, resp. never end one.
bool IsLineStartForbidden(char32_t c);
bool IsLineEndForbidden(char32_t c);

// Wraps one line (no line feeds) at the given width. A break goes where the
// Unicode rules allow one and the Japanese rules above do not forbid it; a run
// without any allowed break that is wider than the box is cut between
// characters. An empty line gives one empty row.
QList<WrappedRow> WrapLine(const QString& line, qreal width, const TextMeasure& measure);

// Starting at startSize, lowers the point size by 1 while the text is wider
// than width and the size is above 6. A text still too wide at 6 points keeps 6.
int ShrinkToFitSize(qreal width, const QString& text, int startSize, const SizedTextMeasure& widthAt);

} // namespace koru::print
