#include "CompletionStore.h"
#include "KoruQuery.h"
#include "TextLiteral.h"

namespace {
// The flag and time columns of a mark: fixed names, never user input.
struct MarkColumns {
    const char* flag;
    const char* time;
};

MarkColumns ColumnsOf(CompletionMark mark)
{
    switch (mark) {
    case CompletionMark::Written:
        return {"WFLG", "WDTM"};
    case CompletionMark::Approved:
        return {"SFLG", "SDTM"};
    case CompletionMark::Confirmed:
        break;
    }
    return {"KFLG", "KDTM"};
}

// The first time the mark was set on any version of the summary D, as F.FIRST.
// A superseded version keeps its marks and times, so a summary reopened after
// completion still counts from its first completion.
QString FirstMarkJoin(CompletionMark mark)
{
    const MarkColumns c = ColumnsOf(mark);
    return QStringLiteral("LEFT JOIN LATERAL (SELECT MIN(V.\"%2\") AS \"FIRST\" FROM \"KORU\".\"D_TAIYOU\" V"
                          " WHERE V.\"KNO\" = D.\"KNO\" AND V.\"%1\" = 1) F ON TRUE")
        .arg(QLatin1String(c.flag), QLatin1String(c.time));
}

QDate DayOf(const QVariant& v) { return QDate::fromString(v.toString(), QStringLiteral("yyyyMMdd")); }
}

namespace CompletionStore {

QVector<DischargeRow> ReadDischarges(const Selection& s)
{
    // The session runs in the hospital's zone: the days the server gives
    // and the bounds it reads are the hospital's.
    using C = TListColumn;
    TKoruQuery q;
    q.AddListSelect({
        {S("KNO"), S("D.\"KNO\""), C::Int},
        {S("VERNO"), S("D.\"VERNO\""), C::Int},
        {S("ID"), S("D.\"ID\""), C::Int64},
        // Only the overdue list shows patients, and it lists open summaries:
        // looking up every patient of a year cost several times the rest.
        {S("KNJNAME"),
            S("CASE WHEN F.\"FIRST\" IS NULL THEN (SELECT K.\"KNJNAME\" FROM \"KORU\".\"M_KANJA\" K"
              " WHERE K.\"ID\" = D.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0 LIMIT 1) END"),
            C::Text},
        {S("KACD"), S("D.\"KACD\""), C::Int},
        {S("KANM"), S("KA.\"KANM\""), C::Text},
        {S("SYUDR"), S("D.\"SYUDR\""), C::Text},
        {S("SYUDRNM"), S("U.\"USERNM\""), C::Text},
        {S("TDAY"), S("TO_CHAR(D.\"TDTE\", 'YYYYMMDD')"), C::Text},
        {S("DONE"), S("TO_CHAR(F.\"FIRST\", 'YYYYMMDD')"), C::Text},
        {S("WFLG"), S("D.\"WFLG\""), C::Int},
        {S("SFLG"), S("D.\"SFLG\""), C::Int},
        {S("KFLG"), S("D.\"KFLG\""), C::Int},
    });
    q.Add(S("FROM \"KORU\".\"D_TAIYOU\" D"));
    q.Add(FirstMarkJoin(s.mark));
    q.Add(S("LEFT JOIN \"KORU\".\"M_KA\" KA ON KA.\"KACD\" = D.\"KACD\""));
    q.Add(S("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"SYUDR\""));
    q.Add(S("WHERE D.\"ACTKBN\" = 1 AND D.\"DELKBN\" = 0"));
    q.Add(S(" AND D.\"TDTE\" >= TO_TIMESTAMP(:TFROM, 'YYYYMMDD') AND D.\"TDTE\" < TO_TIMESTAMP(:TTO, 'YYYYMMDD')"));
    q.ParamDate(S("TFROM"), s.from);
    q.ParamDate(S("TTO"), s.to.addDays(1));
    if (s.kacd >= 0) {
        q.Add(S(" AND D.\"KACD\" = :KACD"));
        q.ParamInt(S("KACD"), s.kacd);
    }
    if (!s.doctorId.isEmpty()) {
        q.Add(S(" AND D.\"SYUDR\" = :SYUDR"));
        q.ParamStr(S("SYUDR"), s.doctorId, 24);
    }
    q.Add(S("ORDER BY D.\"KNO\""));
    q.Open();
    const TRowSet set = q.FetchAll();
    QVector<DischargeRow> rows;
    rows.reserve(set.rowCount());
    const auto col = [&set](const char* name) { return set.fieldIndex(S(name)); };
    const int kno = col("KNO"), verno = col("VERNO"), id = col("ID"), name = col("KNJNAME"), kacd = col("KACD"),
              kanm = col("KANM"), syudr = col("SYUDR"), syudrnm = col("SYUDRNM"), tday = col("TDAY"), done = col("DONE"),
              wflg = col("WFLG"), sflg = col("SFLG"), kflg = col("KFLG");
    for (const QVector<QVariant>& r : set.rows) {
        DischargeRow d;
        d.kno = r[kno].toInt();
        d.verno = r[verno].toInt();
        d.patientId = r[id].toLongLong();
        d.patientName = r[name].toString();
        d.kacd = r[kacd].toInt();
        d.department = r[kanm].toString();
        d.doctorId = r[syudr].toString();
        d.doctor = r[syudrnm].toString();
        d.discharged = DayOf(r[tday]);
        d.completed = DayOf(r[done]);
        d.written = r[wflg].toInt() == 1;
        d.approved = r[sflg].toInt() == 1;
        d.confirmed = r[kflg].toInt() == 1;
        rows << d;
    }
    return rows;
}

int CountOverdue(const QString& doctorId, int limitDays, const QDate& today)
{
    // Overdue: discharged (not the 1899 date) before today - limit, so the
    // deadline (discharge + limit) lies before today.
    TKoruQuery q;
    q.Add(S("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"D_TAIYOU\" D"));
    q.Add(S("WHERE D.\"ACTKBN\" = 1 AND D.\"DELKBN\" = 0 AND D.\"SYUDR\" = :SYUDR"));
    q.Add(S(" AND D.\"TDTE\" >= TO_TIMESTAMP('19000101', 'YYYYMMDD')"));
    q.Add(S(" AND D.\"TDTE\" < TO_TIMESTAMP(:TBEFORE, 'YYYYMMDD')"));
    q.Add(S(" AND NOT EXISTS (SELECT 1 FROM \"KORU\".\"D_TAIYOU\" V WHERE V.\"KNO\" = D.\"KNO\" AND V.\"KFLG\" = 1)"));
    q.ParamStr(S("SYUDR"), doctorId, 24);
    q.ParamDate(S("TBEFORE"), today.addDays(-limitDays));
    q.Open();
    return q.AsInteger(S("CNT"));
}

}
