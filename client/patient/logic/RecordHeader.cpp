#include "RecordHeader.h"
#include "CommonU.h"
#include "KoruQuery.h"

namespace {
struct Era {
    QDate start;
    int firstYear; // the Gregorian year of the era's year 1
    const char* name;
};
// The eras since the Gregorian calendar came into use in 1873.
const Era kEras[] = {
    {QDate(2019, 5, 1), 2019, "令和"},
    {QDate(1989, 1, 8), 1989, "平成"},
    {QDate(1926, 12, 25), 1926, "昭和"},
    {QDate(1912, 7, 30), 1912, "大正"},
    {QDate(1873, 1, 1), 1868, "明治"},
};
}

namespace RecordHeader {

QString SexText(int sex)
{
    switch (sex) {
    case 0: return QStringLiteral("男性");
    case 1: return QStringLiteral("女性");
    default: return QStringLiteral("不明");
    }
}

QString BirthText(const QDate& birth)
{
    if (IsEmptyDate(birth))
        return QString();
    QString text = QStringLiteral("%1/%2/%3").arg(birth.year()).arg(birth.month()).arg(birth.day());
    for (const Era& e : kEras) {
        if (birth >= e.start) {
            const int year = birth.year() - e.firstYear + 1;
            text += QStringLiteral(" (%1%2年%3月%4日)")
                        .arg(QString::fromUtf8(e.name))
                        .arg(year)
                        .arg(birth.month())
                        .arg(birth.day());
            break;
        }
    }
    return text;
}

RecordPatientHeader Read(qint64 id, const QDate& today)
{
    RecordPatientHeader h;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KNJKANA\", \"KNJNAME\", \"SEX\", \"BIRTH\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_KANJA\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    if (q.Eof())
        return h;
    h.found = true;
    h.kana = q.AsString(QStringLiteral("KNJKANA"));
    h.name = q.AsString(QStringLiteral("KNJNAME"));
    h.sex = SexText(q.IsNull(QStringLiteral("SEX")) ? -1 : q.AsInteger(QStringLiteral("SEX")));
    const QDate birth = q.AsDate(QStringLiteral("BIRTH"));
    h.birth = BirthText(birth);
    // Without a birth date there is no sensible age either.
    h.age = IsEmptyDate(birth) ? QString() : QString::number(CalcAge(today, birth));
    return h;
}
}
