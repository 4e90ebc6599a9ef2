/*
 * Turns a patient's current master row into display texts for the header of the record windows,
 * leaving `found` false when there is no such row.
 */
#include "RecordHeader.h"
#include "CommonU.h"
#include "EraDate.h"
#include "KoruQuery.h"
#include "Session.h"

namespace RecordHeader {

QString BirthText(const QDate& birth) { return DateWithEraText(birth); }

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
    // A NULL sex goes on as -1 so that it stays distinct from a stored 0.
    h.sex = SexText(q.IsNull(QStringLiteral("SEX")) ? -1 : q.AsInteger(QStringLiteral("SEX")));
    const QDate birth = q.AsDate(QStringLiteral("BIRTH"));
    h.birth = BirthText(birth);
    // Without a birth date there is no sensible age either.
    h.age = IsEmptyDate(birth) ? QString() : QString::number(CalcAge(today, birth));
    return h;
}
}
