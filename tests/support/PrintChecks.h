#pragma once
// Checks on a composed printout from its recorded page operations, without
// pixels: where each text's glyphs lie, and whether any text crosses a rule
// or runs into another text.
#include "PlPrev.h"
#include "PrintFonts.h"

#include <QLineF>
#include <QRectF>
#include <QStringList>
#include <QVector>

namespace PrintChecks {

using koru::print::PrintOp;

// The box a recorded text's glyphs take: its measured width placed in its
// rectangle as aligned, one font height (the em) high; with `fullLine`, as
// high as the font's ascent, descent and leading, where descenders and the
// bottom strokes of kana reach.
inline QRectF TextExtent(const PrintOp& op, bool fullLine = false)
{
    const QFontMetricsF& m = koru::print::PageMetrics(op.fontName, op.fontSize);
    const qreal width = op.letterSpacing != 0 ? op.rect.width() : m.horizontalAdvance(op.text);
    const qreal height = fullLine ? m.ascent() + m.descent() + m.leading() : koru::print::FontHeightForSize(op.fontSize);
    qreal x = op.rect.left();
    if (op.hAlign == koru::print::HAlign::Center)
        x = op.rect.center().x() - width / 2;
    else if (op.hAlign == koru::print::HAlign::Right)
        x = op.rect.right() - width;
    qreal y = op.rect.top();
    if (op.vAlign == koru::print::VAlign::Center)
        y = op.rect.center().y() - height / 2;
    else if (op.vAlign == koru::print::VAlign::Bottom)
        y = op.rect.bottom() - height;
    return QRectF(x, y, width, height);
}

// The rules of a page: lines, and the edges of outlined rectangles.
inline QVector<QLineF> Rules(const koru::print::PrintPage& page)
{
    QVector<QLineF> rules;
    for (const PrintOp& op : page) {
        if (op.kind == PrintOp::Kind::Line) {
            rules << op.line;
        } else if (op.kind == PrintOp::Kind::Frame || op.kind == PrintOp::Kind::FillFrame) {
            const QRectF& r = op.rect;
            rules << QLineF(r.topLeft(), r.topRight()) << QLineF(r.bottomLeft(), r.bottomRight())
                  << QLineF(r.topLeft(), r.bottomLeft()) << QLineF(r.topRight(), r.bottomRight());
        }
    }
    return rules;
}

// Every text that crosses a rule of its page, leaves the paper, or overlaps
// another text, described; empty when the layout is clean. A text is held by
// its em, and a rule under it also by the line's full height; rows closer
// than that (32 apart at 10 points) are how the printouts set text.
inline QStringList Faults(const TplPrev& p, bool againstOtherTexts = true)
{
    constexpr qreal kSlack = 0.75; // a glyph box may touch a rule, not cross it
    QStringList faults;
    for (int page = 0; page < p.PageCount(); ++page) {
        const koru::print::PrintPage& ops = p.Pages()[page];
        const QVector<QLineF> rules = Rules(ops);
        QVector<QPair<QRectF, QString>> texts;
        for (const PrintOp& op : ops) {
            if (op.kind != PrintOp::Kind::Text || op.text.isEmpty())
                continue;
            const QRectF e = TextExtent(op);
            // Descenders and the bottom strokes of kana reach below the em,
            // to the line's full height: no rule under the text may cross
            // them either.
            const QRectF line = TextExtent(op, true);
            auto describe = [&](const QString& what) {
                return QStringLiteral("page %1: \"%2\" (%3,%4)-(%5,%6) %7")
                    .arg(page + 1)
                    .arg(op.text)
                    .arg(e.left())
                    .arg(e.top())
                    .arg(e.right())
                    .arg(e.bottom())
                    .arg(what);
            };
            if (e.left() < 0 || e.top() < 0 || e.right() > p.PageSize().width() || e.bottom() > p.PageSize().height())
                faults << describe(QStringLiteral("leaves the paper"));
            for (const QLineF& r : rules) {
                const bool vertical = r.x1() == r.x2();
                const bool horizontal = r.y1() == r.y2();
                if (vertical && std::max(r.y1(), r.y2()) > e.top() + kSlack && std::min(r.y1(), r.y2()) < e.bottom() - kSlack
                    && r.x1() > e.left() + kSlack && r.x1() < e.right() - kSlack)
                    faults << describe(QStringLiteral("crosses the rule at x %1").arg(r.x1()));
                if (horizontal && std::max(r.x1(), r.x2()) > e.left() + kSlack && std::min(r.x1(), r.x2()) < e.right() - kSlack
                    && r.y1() > e.top() + kSlack
                    && r.y1() < std::max(e.bottom(), r.y1() > e.center().y() ? line.bottom() : 0.0) - kSlack)
                    faults << describe(QStringLiteral("crosses the rule at y %1").arg(r.y1()));
            }
            if (!againstOtherTexts)
                continue;
            const QRectF square = TextExtent(op);
            for (const auto& [other, text] : texts) {
                if (square.adjusted(kSlack, kSlack, -kSlack, -kSlack).intersects(other))
                    faults << describe(QStringLiteral("runs into \"%1\"").arg(text));
            }
            texts.append({square, op.text});
        }
    }
    return faults;
}

// The texts of a page (all pages when page < 0), in drawing order.
inline QStringList Texts(const TplPrev& p, int page = -1)
{
    QStringList out;
    for (const auto& r : p.TextRecords())
        if (page < 0 || r.page == page)
            out << r.text;
    return out;
}

// Whether page `page` has a line across the table (170–1930) at y.
inline bool HasLineAcross(const TplPrev& p, int page, qreal y)
{
    for (const PrintOp& op : p.Pages().at(page))
        if (op.kind == PrintOp::Kind::Line && op.line.y1() == y && op.line.y2() == y && op.line.x1() == 170
            && op.line.x2() == 1930)
            return true;
    return false;
}

// Whether page `page` has a vertical rule at x covering from `top` to `bottom`.
inline bool HasRule(const TplPrev& p, int page, qreal x, qreal top, qreal bottom)
{
    for (const PrintOp& op : p.Pages().at(page))
        if (op.kind == PrintOp::Kind::Line && op.line.x1() == x && op.line.x2() == x
            && std::min(op.line.y1(), op.line.y2()) <= top && std::max(op.line.y1(), op.line.y2()) >= bottom)
            return true;
    return false;
}

} // namespace PrintChecks
