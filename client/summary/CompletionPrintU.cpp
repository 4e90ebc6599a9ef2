/*
 * Draws the completion report into a print document that the caller has already begun.
 * ComposeCompletionReport puts the heading and conditions at fixed heights, then passes a running
 * y from block to block: each table returns the height where the next block may start, and Room
 * moves that height to a new page when a block would cross kPageEnd. The tables' marks and the
 * chart's target line use the same target percentage from the conditions.
 */
#include "CompletionPrintU.h"
#include "PrintFormU.h"
#include "TextLiteral.h"

#include <QColor>

#include <algorithm>
#include <iterator>

namespace {
using H = koru::print::HAlign;
using V = koru::print::VAlign;

constexpr int kLeft = 150;
constexpr int kRight = 1950;
constexpr int kRow = 55;
constexpr int kPageEnd = 2800;
// Name column, then the five figures.
const QVector<int> kColumns{kLeft, 650, 850, 1110, 1370, 1600, kRight};

// Starts a new page when `needed` does not fit below `y`.
int Room(TplPrev& p, int y, int needed)
{
    // A block that ends exactly on kPageEnd still fits: a row of 55 at 2745 stays, one at 2746
    // goes to the next page.
    if (y + needed <= kPageEnd)
        return y;
    p.NewPage();
    return 150;
}

int FiguresTable(TplPrev& p, int y, const QString& nameTitle, const QVector<CompletionFigures>& rows,
    const CompletionFigures& total, int target)
{
    // Room for three rows keeps the titles from standing alone at the foot of a page: at 2650 the
    // table would need 2815, so it starts on a new page.
    y = Room(p, y, 3 * kRow);
    const QStringList titles{nameTitle, S("退院数"), S("期限内完成"), S("期限後完成"), S("未完成"), S("期限内完成率(%)")};
    for (int c = 0; c < titles.size(); ++c)
        PrintLabelCell(p, kColumns[c], y, kColumns[c + 1], y + kRow, titles[c], 9);
    y += kRow;
    QVector<CompletionFigures> all = rows;
    all << total;
    for (const CompletionFigures& f : all) {
        // Rows ask for room one at a time, so a long table runs on over the page; the titles are
        // not drawn again there.
        y = Room(p, y, kRow);
        const bool below = f.BelowTarget(target);
        const QStringList cells{f.name + (below ? S(" ＊") : QString()), QString::number(f.discharges), QString::number(f.inTime),
            QString::number(f.late), QString::number(f.open), ShareText(f)};
        p.FrameRect(kLeft, y, kRight, y + kRow);
        PrintRules(p, kColumns, y, y + kRow);
        for (int c = 0; c < cells.size(); ++c)
            CellText(p, kColumns[c] + 10, y, kColumns[c + 1] - 10, y + kRow, cells[c], 9, c == 0 ? H::Left : H::Right);
        y += kRow;
    }
    return y + 40;
}

// Colours of the departments' marks, in turn.
QColor SeriesColour(int i)
{
    static const QColor colours[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44), QColor(148, 103, 189),
        QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207)};
    // Nine colours serve in turn, so the tenth department (index 9) gets the first colour again.
    return colours[i % int(std::size(colours))];
}

void Chart(TplPrev& p, int top, const CompletionPrintout& r)
{
    const int target = r.conditions.limits.targetPercent;
    CellText(p, kLeft, top, kRight, top + 60, S("期限内完成率（直近12か月・診療科別）"), 11, H::Left);
    const int left = kLeft + 120, right = kRight - 40, plotTop = top + 90, plotBottom = top + 790;
    // The plot is 700 high: 100% lies on plotTop, and 80% lies 560 above plotBottom.
    const auto yOf = [&](double percent) { return plotBottom - int(percent * (plotBottom - plotTop) / 100.0); };
    // At least one slot, so that an empty month list does not divide by zero. Twelve months give
    // (1910 - 270) / 12 = 136 per slot, and the first point stands at 338, the middle of its slot.
    const int n = std::max<int>(int(r.chartMonths.size()), 1);
    const int step = (right - left) / n;
    const auto xOf = [&](int i) { return left + step / 2 + i * step; };
    p.SetLineWidth(1);
    for (int v = 0; v <= 100; v += 25) {
        p.Line(left, yOf(v), right, yOf(v));
        CellText(p, kLeft, yOf(v) - 20, left - 15, yOf(v) + 20, S("%1%").arg(v), 8, H::Right);
    }
    p.Line(left, plotTop, left, plotBottom);
    for (int i = 0; i < r.chartMonths.size(); ++i)
        CellText(p, xOf(i) - step / 2, plotBottom + 5, xOf(i) + step / 2, plotBottom + 45, r.chartMonths[i].toString(S("yy/MM")),
            8, H::Center);
    // The target as a heavy line, labelled at its right end.
    p.SetLineWidth(6);
    p.Line(left, yOf(target), right, yOf(target));
    p.SetLineWidth(1);
    CellText(p, right - 300, yOf(target) - 50, right, yOf(target) - 8, S("目標 %1%").arg(target), 8, H::Right);
    int legendX = left;
    for (int d = 0; d < r.shares.size(); ++d) {
        const DepartmentShares& s = r.shares[d];
        p.SetBrushColor(SeriesColour(d));
        p.SetLineWidth(3);
        int lastX = -1, lastY = 0;
        for (int i = 0; i < s.percent.size(); ++i) {
            // A negative share marks a month without discharges. It gets no point, and since lastX
            // keeps its value the line joins the months on either side of the gap.
            if (s.percent[i] < 0)
                continue;
            const int x = xOf(i), y = yOf(s.percent[i]);
            if (lastX >= 0)
                p.Line(lastX, lastY, x, y);
            p.FillRect(x - 10, y - 10, x + 10, y + 10);
            lastX = x;
            lastY = y;
        }
        p.SetLineWidth(1);
        p.FillRect(legendX, plotBottom + 70, legendX + 24, plotBottom + 94);
        CellText(p, legendX + 32, plotBottom + 60, legendX + 230, plotBottom + 104, s.department, 8, H::Left);
        legendX += 240;
    }
    // The caller goes on drawing in this document, so the last department's colour must not stay
    // set.
    p.SetBrushColor(Qt::white);
}
}

void ComposeCompletionReport(TplPrev& p, const CompletionPrintout& r)
{
    const CompletionConditions& c = r.conditions;
    p.SetFontName(kPrintFont);
    CellText(p, kLeft, 100, kRight, 170, S("退院サマリ作成状況"), 16, H::Center);
    const QString months = c.firstMonth == c.lastMonth
        ? c.firstMonth.toString(S("yyyy年M月"))
        : c.firstMonth.toString(S("yyyy年M月")) + S("～") + c.lastMonth.toString(S("yyyy年M月"));
    CellText(p, kLeft, 190, kRight, 240, S("対象月 %1　診療科 %2　主治医 %3").arg(months, c.department, c.doctor), 10, H::Left);
    CellText(p, kLeft, 240, kRight, 290,
        S("完成とする印 %1　期限 退院翌日から%2日以内　目標 %3%　（＊ 目標未達）")
            .arg(CompletionMarkText(c.mark))
            .arg(c.limits.limitDays)
            .arg(c.limits.targetPercent),
        10, H::Left);
    int y = FiguresTable(p, 320, S("診療科"), r.departments, r.total, c.limits.targetPercent);
    y = FiguresTable(p, y, S("主治医"), r.doctors, r.total, c.limits.targetPercent);
    // The legend text ends 894 below the chart's top, so 900 holds the whole chart, which cannot
    // be split as the tables can.
    y = Room(p, y, 900);
    Chart(p, y, r);
}
