#pragma once

// The recorded form of a composed page: a list of drawing operations in page
// units (tenths of a millimetre, x to the right, y downward, origin at the
// paper's corner). Pages are recorded once and replayed for the preview, the
// printer and PDF files alike.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

namespace koru::print {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
// Which corner of a text sits on the given point.
enum class Corner { TopLeft, BottomLeft, BottomRight };

struct PrintOp {
    enum class Kind {
        Line, // line from line.p1() to line.p2()
        Frame, // outline of rect
        Fill, // rect filled with the brush colour, no outline
        FillFrame, // rect filled with the brush colour and outlined
        Text, // text on one line in rect, never wrapped nor clipped
    };
    Kind kind = Kind::Line;
    QLineF line;
    QRectF rect;
    QString text;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    qreal letterSpacing = 0; // space added between the characters of a spread row
    QString fontName;
    int fontSize = 10; // points
    int lineWidth = 1; // page units
    QColor brushColor;
};

using PrintPage = QList<PrintOp>;

// A text drawn on a page, for checking layouts without pixels.
struct TextRecord {
    int page = 0; // 0-based
    QRectF rect;
    QString text;
};

} // namespace koru::print
