/*
 * Turns recorded pages of PrintOps into painting, for screen, printer and PDF alike.
 * ReplayDocument opens a paged device and hands each page to ReplayPage, which maps page units
 * onto a target rectangle and then draws the ops in the order they were recorded, so later ones
 * cover earlier ones. Text takes one of two routes: a row with letter spacing is placed glyph by
 * glyph, other text goes through drawText with its alignment. The ops hold page units throughout;
 * the painter's transform does the conversion.
 */
#include "PageReplay.h"

#include "PrintFonts.h"

#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace koru::print {

namespace {

Qt::Alignment AlignmentOf(const PrintOp& op)
{
    Qt::Alignment a;
    switch (op.hAlign) {
    case HAlign::Left:
        a |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        a |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        a |= Qt::AlignRight;
        break;
    }
    switch (op.vAlign) {
    case VAlign::Top:
        a |= Qt::AlignTop;
        break;
    case VAlign::Center:
        a |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        a |= Qt::AlignBottom;
        break;
    }
    return a;
}

// With lineWidth 1, a scale of 0.3 gives 0.3 device pixels, so the width becomes 0: Qt's cosmetic
// pen, one pixel wide under whatever transform. At a scale of 2.4 the pen keeps its width of 1
// page unit.
QPen PenFor(const PrintOp& op, qreal deviceScale)
{
    QPen pen(Qt::black);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    // A thin rule must stay visible on a small preview: never below one device pixel.
    if (op.lineWidth * deviceScale < 1.0)
        pen.setWidth(0);
    else
        pen.setWidthF(op.lineWidth);
    return pen;
}

// A spread row: each glyph moves right by the spacing of the glyphs before
// it. The positions are set here rather than through QFont's letter spacing,
// which Qt scales by the device's resolution (600 dpi in a PDF).
void DrawSpreadText(QPainter& painter, const PrintOp& op)
{
    QTextLayout layout(op.text, PageFont(op.fontName, op.fontSize));
    QTextOption oneLine;
    oneLine.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(oneLine);
    layout.beginLayout();
    layout.createLine().setLineWidth(op.rect.width());
    layout.endLayout();

    QList<QGlyphRun> runs = layout.glyphRuns();
    // Glyphs that share an x position, such as a mark stacked on its base, count as one start and
    // so move together.
    QList<qreal> starts; // distinct glyph x positions, left to right
    for (const QGlyphRun& run : runs) {
        for (const QPointF& position : run.positions())
            starts.append(position.x());
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions) {
            // Counts the distinct starts strictly left of this glyph. Starts 0, 40 and 80 with a
            // spacing of 5 become 0, 45 and 90.
            const qsizetype before = std::lower_bound(starts.begin(), starts.end(), position.x()) - starts.begin();
            position.rx() += before * op.letterSpacing;
        }
        run.setPositions(positions);
        painter.drawGlyphRun(op.rect.topLeft(), run);
    }
}

} // namespace

void ReplayPage(QPainter& painter, const PrintPage& page, QSize pageSize, const QRectF& target)
{
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageSize.width(), target.height() / pageSize.height());
    // Measured on the painter's full transform, so scaling the caller had already set counts too.
    const qreal deviceScale = painter.deviceTransform().map(QLineF(0, 0, 1, 0)).length();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // The font is set again just when name or size differs from the previous text op.
    QString currentFontName;
    int currentFontSize = 0;
    for (const PrintOp& op : page) {
        switch (op.kind) {
        case PrintOp::Kind::Line:
            painter.setPen(PenFor(op, deviceScale));
            painter.drawLine(op.line);
            break;
        case PrintOp::Kind::Frame:
            painter.setPen(PenFor(op, deviceScale));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(op.rect);
            break;
        case PrintOp::Kind::Fill:
            painter.fillRect(op.rect, op.brushColor);
            break;
        case PrintOp::Kind::FillFrame:
            painter.fillRect(op.rect, op.brushColor);
            painter.setPen(PenFor(op, deviceScale));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(op.rect);
            break;
        case PrintOp::Kind::Text:
            if (op.fontName != currentFontName || op.fontSize != currentFontSize) {
                painter.setFont(PageFont(op.fontName, op.fontSize));
                currentFontName = op.fontName;
                currentFontSize = op.fontSize;
            }
            painter.setPen(Qt::black);
            if (op.letterSpacing != 0)
                DrawSpreadText(painter, op);
            else
                painter.drawText(op.rect, int(AlignmentOf(op)) | Qt::TextSingleLine | Qt::TextDontClip, op.text);
            break;
        }
    }
    painter.restore();
}

bool ReplayDocument(QPagedPaintDevice& device, const QList<PrintPage>& pages, QSize pageSize)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRectF sheet(0, 0, device.width(), device.height());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // begin() already supplies the first sheet, so a new one is requested from the second page
        // on. On the early return the painter's destructor ends the painting.
        if (i > 0 && !device.newPage())
            return false;
        ReplayPage(painter, pages[i], pageSize, sheet);
    }
    return painter.end();
}

} // namespace koru::print
