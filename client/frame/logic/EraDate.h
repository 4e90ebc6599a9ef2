#pragma once
#include <QDate>
#include <QString>

// Japanese era of a date: its name and the year within the era ("昭和", 50).
// Empty name for dates before the Meiji era.
struct EraYear {
    QString name;
    int year = 0;
};
EraYear JapaneseEra(const QDate& date);
// "昭和50" — the era name followed by the year within the era ("元" is not used).
QString EraYearText(const QDate& date);
