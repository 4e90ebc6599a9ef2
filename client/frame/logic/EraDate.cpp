#include "EraDate.h"

namespace {
struct EraStart {
    const char16_t* name;
    QDate first;
};
// First days of the modern eras, newest first; the first year of each era is
// the calendar year in which it began (Meiji 1 is all of 1868).
const EraStart kEras[] = {
    {u"令和", QDate(2019, 5, 1)},
    {u"平成", QDate(1989, 1, 8)},
    {u"昭和", QDate(1926, 12, 25)},
    {u"大正", QDate(1912, 7, 30)},
    {u"明治", QDate(1868, 1, 1)},
};

bool emptyDate(const QDate& d) { return !d.isValid() || d.year() < 1900; }
}

EraYear JapaneseEra(const QDate& date)
{
    for (const EraStart& e : kEras)
        if (date >= e.first)
            return {QString::fromUtf16(e.name), date.year() - e.first.year() + 1};
    return {};
}

QString EraYearText(const QDate& date)
{
    const EraYear e = JapaneseEra(date);
    return e.name.isEmpty() ? QString() : e.name + QString::number(e.year);
}

QString EraDateText(const QDate& d)
{
    if (emptyDate(d))
        return QString();
    return QStringLiteral("%1年%2月%3日").arg(EraYearText(d)).arg(d.month()).arg(d.day());
}

QString DateWithEraText(const QDate& d)
{
    if (emptyDate(d))
        return QString();
    return QStringLiteral("%1/%2/%3 (%4)").arg(d.year()).arg(d.month()).arg(d.day()).arg(EraDateText(d));
}
