/*
 * Turns discharge rows into figures on how promptly summaries were completed. Each row is
 * classified against a deadline counted from its discharge date, and the counts are gathered by
 * department, doctor, month or in total. Rows belong to a period by discharge date, not completion
 * date. The shares and the target test are derived from those counts, and the CSV lines are built
 * from figures already computed.
 */
#include "CompletionReport.h"
#include "CsvU.h"
#include "TextLiteral.h"

#include <QMap>
#include <algorithm>

QString CompletionMarkText(CompletionMark mark)
{
    switch (mark) {
    case CompletionMark::Written:
        return S("記載完了");
    case CompletionMark::Approved:
        return S("承認");
    case CompletionMark::Confirmed:
        break;
    }
    return S("完成確認");
}

QDate CompletionDeadline(const QDate& discharged, int limitDays)
{
    // Counted from the day after discharge: day 1 is discharge + 1, so the
    // last day in time is discharge + limit.
    return discharged.addDays(limitDays);
}

CompletionState ClassifyCompletion(const DischargeRow& row, int limitDays)
{
    // A row without a completion date is Open whether or not its deadline has passed; OverdueRows
    // makes that distinction.
    if (!row.completed.isValid())
        return CompletionState::Open;
    return row.completed <= CompletionDeadline(row.discharged, limitDays) ? CompletionState::InTime : CompletionState::Late;
}

void CompletionFigures::Add(CompletionState s)
{
    // Each row raises the total and one of the three states, so discharges equals inTime + late +
    // open.
    ++discharges;
    switch (s) {
    case CompletionState::InTime:
        ++inTime;
        break;
    case CompletionState::Late:
        ++late;
        break;
    case CompletionState::Open:
        ++open;
        break;
    }
}

// Late and open rows both stay in the divisor: 6 in time, 1 late and 3 open give 60. The leading
// 100.0 makes the division a floating-point one.
double CompletionFigures::SharePercent() const { return discharges == 0 ? 0.0 : 100.0 * inTime / discharges; }

bool CompletionFigures::BelowTarget(int targetPercent) const
{
    // Compared in whole counts, so that 9 of 10 meets a target of 90 %
    // whatever the rounding of the share.
    return discharges > 0 && qint64(inTime) * 100 < qint64(targetPercent) * discharges;
}

QVector<QDate> MonthsBetween(const QDate& firstMonth, const QDate& lastMonth)
{
    QVector<QDate> months;
    // Both ends are moved to the first of their month, so 15 January to 3 March gives three
    // months. A last month before the first gives an empty list.
    const QDate end(lastMonth.year(), lastMonth.month(), 1);
    for (QDate m(firstMonth.year(), firstMonth.month(), 1); m <= end; m = m.addMonths(1))
        months << m;
    return months;
}

namespace {
bool InPeriod(const DischargeRow& r, const QDate& from, const QDate& to) { return r.discharged >= from && r.discharged <= to; }

// Groups the rows of the period by a key that orders the groups.
template <typename Key, typename KeyOf, typename NameOf>
QVector<CompletionFigures> GroupFigures(
    const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays, KeyOf keyOf, NameOf nameOf)
{
    QMap<Key, CompletionFigures> groups;
    for (const DischargeRow& r : rows) {
        if (!InPeriod(r, from, to))
            continue;
        CompletionFigures& g = groups[keyOf(r)];
        // Set anew by each row, so if one key comes with differing names the last row's name
        // stands.
        g.name = nameOf(r);
        g.Add(ClassifyCompletion(r, limitDays));
    }
    // The map's iterators yield values in key order, which becomes the order of the result. A
    // group appears only if it has a row in the period.
    return QVector<CompletionFigures>(groups.cbegin(), groups.cend());
}

// Also part of the grouping key, so rows without a doctor's name are sorted under the substitute
// text.
QString DoctorName(const DischargeRow& r) { return r.doctor.isEmpty() ? S("（未設定）") : r.doctor; }
}

QVector<CompletionFigures> FiguresByDepartment(
    const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays)
{
    return GroupFigures<int>(
        rows, from, to, limitDays, [](const DischargeRow& r) { return r.kacd; },
        [](const DischargeRow& r) { return r.department; });
}

QVector<CompletionFigures> FiguresByDoctor(const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays)
{
    // By name, then ID: two doctors of one name stay apart.
    return GroupFigures<QPair<QString, QString>>(
        rows, from, to, limitDays, [](const DischargeRow& r) { return qMakePair(DoctorName(r), r.doctorId); }, DoctorName);
}

CompletionFigures FiguresTotal(const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays)
{
    CompletionFigures total;
    total.name = S("合計");
    // Counted from the rows themselves with the same period test as the groups, so it does not
    // depend on how they were grouped.
    for (const DischargeRow& r : rows)
        if (InPeriod(r, from, to))
            total.Add(ClassifyCompletion(r, limitDays));
    return total;
}

QVector<DepartmentShares> MonthlyShares(const QVector<DischargeRow>& rows, const QVector<QDate>& months, int limitDays)
{
    QMap<int, QVector<CompletionFigures>> byDepartment;
    QMap<int, QString> names;
    for (const DischargeRow& r : rows) {
        const QDate month(r.discharged.year(), r.discharged.month(), 1);
        // Matches whole dates, so months must hold the first day of each month, as MonthsBetween
        // returns them. Rows of other months are skipped.
        const qsizetype i = months.indexOf(month);
        if (i < 0)
            continue;
        QVector<CompletionFigures>& m = byDepartment[r.kacd];
        // Gives a new department one empty slot per month; for one already present the size is
        // unchanged and its counts stay.
        m.resize(months.size());
        m[i].Add(ClassifyCompletion(r, limitDays));
        names[r.kacd] = r.department;
    }
    QVector<DepartmentShares> out;
    for (auto it = byDepartment.cbegin(); it != byDepartment.cend(); ++it) {
        DepartmentShares d;
        d.department = names.value(it.key());
        for (const CompletionFigures& f : it.value())
            d.percent << (f.discharges == 0 ? -1.0 : f.SharePercent());
        out << d;
    }
    return out;
}

QVector<DischargeRow> OverdueRows(
    const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays, const QDate& today)
{
    QVector<DischargeRow> out;
    for (const DischargeRow& r : rows)
        if (InPeriod(r, from, to) && !r.completed.isValid() && today > CompletionDeadline(r.discharged, limitDays))
            out << r;
    std::stable_sort(out.begin(), out.end(), [](const DischargeRow& a, const DischargeRow& b) {
        return a.discharged != b.discharged ? a.discharged < b.discharged : a.kno < b.kno;
    });
    return out;
}

QString OpenStateText(const DischargeRow& row)
{
    // The first step still missing decides the text, so a row approved but not marked written
    // shows as not yet written. The last text is for rows with both marks.
    if (!row.written)
        return S("記載完了前");
    if (!row.approved)
        return S("承認前");
    return S("完成確認前");
}

QString ShareText(const CompletionFigures& f)
{
    // Rounded for display only: 8996 of 10000 shows as 90.0 while BelowTarget still finds it under
    // 90.
    return f.discharges == 0 ? QString() : QString::number(f.SharePercent(), 'f', 1);
}

QVector<QStringList> CompletionCsvLines(const CompletionConditions& c, const QVector<CompletionFigures>& departments,
    const QVector<CompletionFigures>& doctors, const CompletionFigures& total)
{
    const auto month = [](const QDate& d) { return d.toString(QStringLiteral("yyyy/MM")); };
    QVector<QStringList> lines;
    lines << QStringList{CsvQuoted(S("退院サマリ作成状況"))};
    lines << QStringList{CsvQuoted(S("対象月")), month(c.firstMonth), month(c.lastMonth)};
    lines << QStringList{CsvQuoted(S("診療科")), CsvQuoted(c.department)};
    lines << QStringList{CsvQuoted(S("主治医")), CsvQuoted(c.doctor)};
    lines << QStringList{CsvQuoted(S("完成とする印")), CsvQuoted(CompletionMarkText(c.mark))};
    lines << QStringList{CsvQuoted(S("期限日数")), QString::number(c.limits.limitDays)};
    lines << QStringList{CsvQuoted(S("目標(%)")), QString::number(c.limits.targetPercent)};
    QStringList head;
    for (const char* t : {"区分", "名称", "退院数", "期限内完成", "期限後完成", "未完成", "期限内完成率(%)", "目標未達"})
        head << CsvQuoted(S(t));
    lines << head;
    // The cells must keep the order and number of the headings above. The share is empty for a
    // group without discharges, and the last cell is filled only below target.
    const auto line = [&](const QString& kind, const CompletionFigures& f) {
        return QStringList{CsvQuoted(kind), CsvQuoted(f.name), QString::number(f.discharges), QString::number(f.inTime),
            QString::number(f.late), QString::number(f.open), ShareText(f),
            f.BelowTarget(c.limits.targetPercent) ? CsvQuoted(S("＊")) : QString()};
    };
    for (const CompletionFigures& f : departments)
        lines << line(S("診療科"), f);
    for (const CompletionFigures& f : doctors)
        lines << line(S("主治医"), f);
    lines << line(S("合計"), total);
    return lines;
}
