/*
 * Builds and runs the query behind the list of summary versions, highest number first.
 * BuildSummaryListQuery puts the statement together from the columns, the name joins, the filter's
 * conditions and the order; AddConditions adds the text of a condition along with its parameters.
 * ReadSummaryList reads the list in two parts from the same filter: a head of limited length, then
 * the rows that follow the head's last key.
 */
#include "SummaryList.h"
#include "KoruQuery.h"
#include "LikePattern.h"
#include "ListLoader.h"
#include "TextLiteral.h"

namespace {
// A summary not yet discharged carries the empty date (1899-12-30) as its
// discharge day; the year of the session's wall time tells it apart.
const QString kNotDischarged = QStringLiteral("EXTRACT(YEAR FROM D.\"TDTE\") = 1899");
// The same year as a range on the bare column, used in the discharge condition. The days since
// discharge are computed with kNotDischarged instead.
const QString kNotDischargedRange = QStringLiteral(
    "(D.\"TDTE\" >= TO_TIMESTAMP('18990101', 'YYYYMMDD') AND D.\"TDTE\" < TO_TIMESTAMP('19000101', 'YYYYMMDD'))");

// "From the first day through the last" as a range on the stored column, so
// that an index on it can serve the condition.
QString DayRange(const QString& column, const QString& from, const QString& to)
{
    // `from` and `to` are parameter names, not dates. The end is exclusive one day later: with a
    // last day of 20240430, 23:59 on that day is included and 1 May 00:00 is not.
    return QStringLiteral("(%1 >= TO_TIMESTAMP(:%2, 'YYYYMMDD') AND %1 < TO_TIMESTAMP(:%3, 'YYYYMMDD') + INTERVAL '1 day')")
        .arg(column, from, to);
}

// The conditions of the filter, shared by the list and its count.
void AddConditions(TKoruQuery& q, const SummaryFilter& f)
{
    // Trimmed first, so that a field holding only blanks sets no condition.
    const QString byonm = f.byonm.trimmed();
    const QString icd = f.icd10.trimmed();
    // Opens the WHERE clause, so each later condition, the one for the second part included, can
    // start with AND.
    q.Add(QStringLiteral("WHERE D.\"ID\" > 0"));
    // A negative code means every department; 0 is filtered on like any other code.
    if (f.kacd >= 0) {
        q.Add(QStringLiteral("AND D.\"KACD\" = :KACD"));
        q.ParamInt(QStringLiteral("KACD"), f.kacd);
    }
    if (!f.dispDel)
        q.Add(QStringLiteral("AND D.\"DELKBN\" = 0 AND D.\"ACTKBN\" = 1"));
    if (f.id > 0) {
        q.Add(QStringLiteral("AND D.\"ID\" = :ID"));
        q.ParamInt64(QStringLiteral("ID"), f.id);
    }
    q.Add(QStringLiteral("AND ") + DayRange(QStringLiteral("D.\"NDTE\""), QStringLiteral("NDTEF"), QStringLiteral("NDTET")));
    q.ParamDate(QStringLiteral("NDTEF"), f.ndteFrom);
    q.ParamDate(QStringLiteral("NDTET"), f.ndteTo);
    // A summary not yet discharged passes every discharge range whose first
    // day is not after its last.
    const QString discharged = DayRange(QStringLiteral("D.\"TDTE\""), QStringLiteral("TDTEF"), QStringLiteral("TDTET"));
    // A reversed range matches no discharge day. Without this test the summaries not yet
    // discharged would still be listed for it.
    if (TKoruQuery::DateText(f.tdteFrom) <= TKoruQuery::DateText(f.tdteTo))
        q.Add(QStringLiteral("AND (%1 OR %2)").arg(discharged, kNotDischargedRange));
    else
        q.Add(QStringLiteral("AND ") + discharged);
    q.ParamDate(QStringLiteral("TDTEF"), f.tdteFrom);
    q.ParamDate(QStringLiteral("TDTET"), f.tdteTo);
    if (!f.syudr.isEmpty()) {
        q.Add(QStringLiteral("AND D.\"SYUDR\" = :SYUDR"));
        q.ParamStr(QStringLiteral("SYUDR"), f.syudr, 24);
    }
    if (!f.tandr.isEmpty()) {
        q.Add(QStringLiteral("AND (D.\"TANDR1\" = :TANDR1 OR D.\"TANDR2\" = :TANDR2 OR D.\"TANDR3\" = :TANDR3)"));
        q.ParamStr(QStringLiteral("TANDR1"), f.tandr, 24);
        q.ParamStr(QStringLiteral("TANDR2"), f.tandr, 24);
        q.ParamStr(QStringLiteral("TANDR3"), f.tandr, 24);
    }
    // Values 1 to 3 each select the summaries where one flag is still 0, and 4 those with KFLG
    // set. Any other value leaves the progress open.
    switch (f.progress) {
    case 1:
        q.Add(QStringLiteral("AND D.\"WFLG\" = 0"));
        break;
    case 2:
        q.Add(QStringLiteral("AND D.\"SFLG\" = 0"));
        break;
    case 3:
        q.Add(QStringLiteral("AND D.\"KFLG\" = 0"));
        break;
    case 4:
        q.Add(QStringLiteral("AND D.\"KFLG\" = 1"));
        break;
    default:
        break;
    }
    // Name and code are tested in the same subquery, so one diagnosis has to match both; a name
    // matching on one and a code on another is not enough.
    if (!byonm.isEmpty() || !icd.isEmpty()) {
        // A summary is listed once however many of its diagnoses match.
        q.Add(QStringLiteral("AND EXISTS (SELECT 1 FROM \"KORU\".\"D_TAIBYO\" TB"));
        q.Add(QStringLiteral(" JOIN \"KORU\".\"D_KANBYO\" KB ON KB.\"ID\" = D.\"ID\" AND KB.\"BNO\" = TB.\"BNO\""
                             " AND KB.\"DELKBN\" = 0"));
        if (!icd.isEmpty())
            q.Add(QStringLiteral(" JOIN \"KORU\".\"M_NMAIN\" NM ON NM.\"BKNO\" = KB.\"BKNO\""));
        q.Add(QStringLiteral(" WHERE TB.\"KNO\" = D.\"KNO\" AND TB.\"VERNO\" = D.\"VERNO\""));
        if (!byonm.isEmpty()) {
            q.Add(QStringLiteral(" AND KB.\"BYONM\" LIKE :BYONM"));
            q.ParamStr(QStringLiteral("BYONM"), LikeContains(byonm), 402);
        }
        if (!icd.isEmpty()) {
            q.Add(QStringLiteral(" AND NM.\"ICD102013\" LIKE :ICD10"));
            q.ParamStr(QStringLiteral("ICD10"), LikeContains(icd), 22);
        }
        // Narrows the diagnosis search only: with neither a name nor a code given, onlySyu has no
        // effect.
        if (f.onlySyu)
            q.Add(QStringLiteral(" AND TB.\"SNO\" = 1"));
        q.Add(QStringLiteral(")"));
    }
    // Not discharged counts as 0 days and never passes. A discharge on 1 April gives 14 on 15
    // April, which is not listed, and 15 on 16 April, which is.
    if (f.over14)
        q.Add(QStringLiteral("AND (CASE WHEN %1 THEN 0 ELSE CURRENT_DATE - CAST(D.\"TDTE\" AS DATE) END) > 14")
                  .arg(kNotDischarged));
}
}

void BuildSummaryListQuery(TKoruQuery& q, const SummaryFilter& f, const SummaryListPart& part)
{
    // ReadSummaryList has this fill both of its queries, so any earlier text is dropped first.
    q.Clear();
    // Only what the grid shows, its colours and the commands read: the long
    // texts of a summary stay on the server. A hospital's list has tens of
    // thousands of rows, read in rowsets.
    using C = TListColumn;
    // KNO and VERNO must stay among the columns, because ReadSummaryList takes the start of the
    // second part from them. SKEY pads both with zeros: KNO 123 with VERNO 2 gives "0000123002".
    // TAFT is null, not 0, before the discharge.
    q.AddListSelect({
        {S("KNO"), S("D.\"KNO\""), C::Int},
        {S("VERNO"), S("D.\"VERNO\""), C::Int},
        {S("ID"), S("D.\"ID\""), C::Int64},
        {S("NDTE"), S("D.\"NDTE\""), C::DateTime},
        {S("NYURIYU"), S("D.\"NYURIYU\""), C::Text},
        {S("ACTKBN"), S("D.\"ACTKBN\""), C::Int},
        {S("DELKBN"), S("D.\"DELKBN\""), C::Int},
        {S("KFLG"), S("D.\"KFLG\""), C::Int},
        {S("KNJNAME"), S("K.\"KNJNAME\""), C::Text},
        {S("KNJKANA"), S("K.\"KNJKANA\""), C::Text},
        {S("KANM"), S("KA.\"KANM\""), C::Text},
        {S("SYUDRNM"), S("U.\"USERNM\""), C::Text},
        {S("SKEY"), S("LPAD(CAST(D.\"KNO\" AS VARCHAR), 7, '0') || LPAD(CAST(D.\"VERNO\" AS VARCHAR), 3, '0')"), C::Text},
        {S("NSYUNM"), S("CASE D.\"NSYU\" WHEN 0 THEN '定例' WHEN 1 THEN '予定外' ELSE '' END"), C::Text},
        {S("WMK"), S("CASE WHEN D.\"WFLG\" = 1 THEN '済' ELSE '' END"), C::Text},
        {S("SMK"), S("CASE WHEN D.\"SFLG\" = 1 THEN '済' ELSE '' END"), C::Text},
        {S("KMK"), S("CASE WHEN D.\"KFLG\" = 1 THEN '済' ELSE '' END"), C::Text},
        {S("TDTEN"),
            S("CASE WHEN TO_CHAR(D.\"TDTE\", 'YYYYMMDD') < '19000101' THEN ''"
              " ELSE TO_CHAR(D.\"TDTE\", 'YYYY/MM/DD') END"),
            C::Text},
        {S("TAFT"), QStringLiteral("CASE WHEN %1 THEN NULL ELSE CURRENT_DATE - CAST(D.\"TDTE\" AS DATE) END").arg(kNotDischarged),
            C::Int},
    });
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIYOU\" D"));
    // The tests for the current row stand in the join, so a summary whose patient has none is
    // still listed, with empty names.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KANJA\" K ON K.\"ID\" = D.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KA\" KA ON KA.\"KACD\" = D.\"KACD\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"SYUDR\""));
    AddConditions(q, f);
    if (part.after) {
        // The list's order is that of the key, so the rest is a range of it.
        q.Add(QStringLiteral("AND (D.\"KNO\", D.\"VERNO\") < (:AFTERKNO, :AFTERVERNO)"));
        q.ParamInt(QStringLiteral("AFTERKNO"), part.afterKno);
        q.ParamInt(QStringLiteral("AFTERVERNO"), part.afterVerno);
    }
    // Both columns must descend together, or the comparison of pairs above would no longer select
    // what follows the head.
    q.Add(QStringLiteral("ORDER BY D.\"KNO\" DESC, D.\"VERNO\" DESC"));
    // Zero or less reads without a limit.
    if (part.first > 0) {
        q.Add(QStringLiteral("LIMIT :FIRST"));
        q.ParamInt(QStringLiteral("FIRST"), part.first);
    }
}

void ReadSummaryList(const SummaryFilter& f, int firstRows, const std::function<void(TRowSet head)>& showFirst,
    const std::function<void(QVector<QVector<QVariant>> rows)>& appendRest)
{
    TKoruQuery q;
    SummaryListPart head;
    head.first = firstRows;
    BuildSummaryListQuery(q, f, head);
    ListLoader::ReadInTwo(
        q, firstRows,
        [&f](TKoruQuery& rest, const QStringList& fields, const QVector<QVariant>& last) {
            SummaryListPart after;
            after.after = true;
            // The key is found by field name, so the columns may change places. Were one missing,
            // its value would silently read as 0.
            after.afterKno = last.value(int(fields.indexOf(QStringLiteral("KNO")))).toInt();
            after.afterVerno = last.value(int(fields.indexOf(QStringLiteral("VERNO")))).toInt();
            BuildSummaryListQuery(rest, f, after);
        },
        showFirst, appendRest);
}
