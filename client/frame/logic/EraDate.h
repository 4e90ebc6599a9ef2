#pragma once
#include <QDate>
#include <QString>

// Japanese era dates. Every window and printout takes its era from here.

// The era of a date: its name and the year within the era ("昭和", 50).
// Empty name for dates before the Meiji era.
struct EraYear {
    QString name;
    int year = 0;
};
EraYear JapaneseEra(const QDate& date);
// "昭和50" — the era name followed by the year within the era ("元" is not used).
QString EraYearText(const QDate& date);
// "昭和25年3月5日"; empty for the empty date or a date before the Meiji era.
QString EraDateText(const QDate& d);
// "1950/3/5 (昭和25年3月5日)"; empty for the empty date.
QString DateWithEraText(const QDate& d);
