/*
 * Turns a date into Japanese era text by finding the newest era that had begun by that day;
 * DateWithEraText puts the western date in front of it.
 */
#include "JpEra.h"

namespace {
struct Era {
    QDate start;
    const char* name;
};

// The eras in which a patient can have been born, newest first.
const Era kEras[] = {
    {QDate(2019, 5, 1), "令和"},
    {QDate(1989, 1, 8), "平成"},
    {QDate(1926, 12, 25), "昭和"},
    {QDate(1912, 7, 30), "大正"},
    {QDate(1868, 1, 25), "明治"},
};

bool emptyDate(const QDate& d) { return !d.isValid() || d.year() < 1900; }
}

QString EraDateText(const QDate& d)
{
    if (emptyDate(d))
        return QString();
    // The order of the table matters, because the first start not after d wins: 2019-04-30 misses
    // 令和 and gives 平成31年, from 2019 - 1989 + 1.
    for (const Era& e : kEras) {
        if (d >= e.start)
            return QStringLiteral("%1%2年%3月%4日")
                .arg(QString::fromUtf8(e.name))
                .arg(d.year() - e.start.year() + 1)
                .arg(d.month())
                .arg(d.day());
    }
    return QString();
}

QString DateWithEraText(const QDate& d)
{
    if (emptyDate(d))
        return QString();
    return QStringLiteral("%1/%2/%3 (%4)").arg(d.year()).arg(d.month()).arg(d.day()).arg(EraDateText(d));
}
