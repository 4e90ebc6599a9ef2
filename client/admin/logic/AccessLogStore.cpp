/*
 * Reads the access log for the screen and for a CSV export, building each statement from the same
 * filter. Count and the list share AddConditions, so the number counted and the rows listed follow
 * the same rules. The caller passes the count to Read, which uses it to choose between one
 * statement and two. ReadAll goes through every matching row in batches, and the CSV functions
 * turn the filter and the rows into lines whose columns must stay in step.
 */
#include "AccessLogStore.h"
#include "AccessLog.h"
#include "ListLoader.h"

namespace {
// The kinds' names as the list shows them, from the workstation's own
// table: a CASE over constants, no value of the user's in it.
QString KindNameExpression()
{
    // A number that no kind has falls to the ELSE and is listed as its digits, so such a row still
    // shows something.
    QString e = QStringLiteral("CASE L.\"LOGKBN\"");
    for (AccessLog::Kind k : AccessLog::Kinds())
        e += QStringLiteral(" WHEN %1 THEN '%2'").arg(int(k)).arg(AccessLog::KindText(k));
    return e + QStringLiteral(" ELSE CAST(L.\"LOGKBN\" AS TEXT) END");
}

// The conditions, each with its index: a month of one user reads
// D_ACCESSLOG_USERID, a patient D_ACCESSLOG_ID, a period alone
// D_ACCESSLOG_LOGDTM. The days are the hospital's: the session runs in its
// zone.
void AddConditions(TKoruQuery& q, const AccessLogFilter& f)
{
    // The period includes both days whole, as the upper bound is the start of the day after `to`.
    // From 2024/04/01 to 2024/04/30 reads up to, but not including, 2024/05/01 00:00, so an entry
    // at 23:59:59.5 on the 30th is still found.
    q.Add(QStringLiteral("WHERE L.\"LOGDTM\" >= TO_TIMESTAMP(:DFROM, 'YYYYMMDD')"));
    q.Add(QStringLiteral(" AND L.\"LOGDTM\" < TO_TIMESTAMP(:DTO, 'YYYYMMDD') + INTERVAL '1 day'"));
    q.ParamDate(QStringLiteral("DFROM"), f.from);
    q.ParamDate(QStringLiteral("DTO"), f.to);
    // An empty user, or a patient or kind of 0 or less, means no restriction: the condition and
    // its parameter are both left out.
    if (!f.userId.isEmpty()) {
        q.Add(QStringLiteral(" AND L.\"USERID\" = :USERID"));
        q.ParamStr(QStringLiteral("USERID"), f.userId, 24);
    }
    if (f.patientId > 0) {
        q.Add(QStringLiteral(" AND L.\"ID\" = :ID"));
        q.ParamInt64(QStringLiteral("ID"), f.patientId);
    }
    if (f.kind > 0) {
        q.Add(QStringLiteral(" AND L.\"LOGKBN\" = :LOGKBN"));
        q.ParamInt(QStringLiteral("LOGKBN"), f.kind);
    }
}

// The list's statement: after the row `afterNo` when given, at most `limit`
// rows. The names come from the current user and patient rows. The rows are
// read in rowsets (the driver's cost is per call).
void BuildList(TKoruQuery& q, const AccessLogFilter& f, qint64 afterNo, int limit)
{
    using C = TListColumn;
    q.Clear();
    // SKEY joins the two numbers at fixed widths: KNO 12 and VERNO 3 give "0000012003". When
    // either is null the whole key is null.
    q.AddListSelect({
        {QStringLiteral("LOGNO"), QStringLiteral("L.\"LOGNO\""), C::Int64},
        {QStringLiteral("LOGTEXT"), QStringLiteral("TO_CHAR(L.\"LOGDTM\", 'YYYY/MM/DD HH24:MI:SS')"), C::Text},
        {QStringLiteral("USERID"), QStringLiteral("L.\"USERID\""), C::Text},
        {QStringLiteral("USERNM"), QStringLiteral("U.\"USERNM\""), C::Text},
        {QStringLiteral("KINDNM"), KindNameExpression(), C::Text},
        {QStringLiteral("ID"), QStringLiteral("L.\"ID\""), C::Int64},
        {QStringLiteral("KNJNAME"), QStringLiteral("K.\"KNJNAME\""), C::Text},
        {QStringLiteral("SKEY"),
            QStringLiteral("LPAD(CAST(L.\"KNO\" AS TEXT), 7, '0') || LPAD(CAST(L.\"VERNO\" AS TEXT), 3, '0')"), C::Text},
        {QStringLiteral("DETAIL"), QStringLiteral("L.\"DETAIL\""), C::Text},
        {QStringLiteral("DBUSER"), QStringLiteral("L.\"DBUSER\""), C::Text},
        {QStringLiteral("TERMADDR"), QStringLiteral("HOST(L.\"TERMADDR\")"), C::Text},
        {QStringLiteral("CLTEXT"), QStringLiteral("TO_CHAR(L.\"CLDTM\", 'YYYY/MM/DD HH24:MI:SS')"), C::Text},
    });
    q.Add(QStringLiteral("FROM \"KORU\".\"D_ACCESSLOG\" L"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = L.\"USERID\""));
    // ACTKBN and DELKBN are tested in the join and not in the WHERE, where they would drop the log
    // rows that have no such patient row. Here those rows stay and only the name is null.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KANJA\" K ON K.\"ID\" = L.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
    AddConditions(q, f);
    // Continues by position and not by offset. LOGNO decides between rows of the same time: after
    // row 120, row 121 of the same moment follows and row 119 does not. The time is looked up in
    // the table because the list's own text is cut to whole seconds.
    if (afterNo > 0) {
        q.Add(QStringLiteral(" AND (L.\"LOGDTM\", L.\"LOGNO\") > ((SELECT A.\"LOGDTM\" FROM \"KORU\".\"D_ACCESSLOG\" A"));
        q.Add(QStringLiteral("  WHERE A.\"LOGNO\" = :AFTERNO), :AFTERNO)"));
        q.ParamInt64(QStringLiteral("AFTERNO"), afterNo);
    }
    // This must be the same pair, in the same order, as the comparison above, or the second part
    // would repeat or skip rows.
    q.Add(QStringLiteral("ORDER BY L.\"LOGDTM\", L.\"LOGNO\""));
    // A limit of 0 leaves the clause out, which the export relies on to get every row.
    if (limit > 0)
        q.Add(QStringLiteral("LIMIT %1").arg(limit));
}

QString Text(const TRowSet& rows, int row, const char* field) { return rows.value(row, QLatin1String(field)).toString(); }
}

// Needs no joins, since the conditions touch only the log table.
int AccessLogStore::Count(const AccessLogFilter& f)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"D_ACCESSLOG\" L"));
    AddConditions(q, f);
    q.Open();
    return q.AsInteger(QStringLiteral("CNT"));
}

void AccessLogStore::Read(const AccessLogFilter& f, int count, const std::function<void(TRowSet head)>& showFirst,
    const std::function<void(QVector<QVector<QVariant>> rows)>& appendRest)
{
    // A month of one user or the years of one patient are a few hundred
    // rows: one statement, without a second one and a cursor around it.
    if (count <= kOneStatementRows) {
        // On this path everything goes to showFirst, and appendRest is not called.
        TKoruQuery all;
        BuildList(all, f, 0, kOneStatementRows);
        showFirst(ListLoader::ReadAll(all));
        return;
    }
    TKoruQuery first;
    BuildList(first, f, 0, kFirstRows);
    ListLoader::ReadInTwo(
        first, kFirstRows,
        [&f](TKoruQuery& rest, const QStringList& fields, const QVector<QVariant>& last) {
            // The second statement starts after the LOGNO of the first part's last row. Its limit
            // is what remains of kShownRows, so the two parts together never exceed that number,
            // however large the count is.
            BuildList(rest, f, last.value(int(fields.indexOf(QStringLiteral("LOGNO")))).toLongLong(), kShownRows - kFirstRows);
        },
        showFirst, appendRest);
}

void AccessLogStore::ReadAll(const AccessLogFilter& f, const std::function<bool(const TRowSet& rows)>& batch)
{
    TKoruQuery q;
    BuildList(q, f, 0, 0);
    q.ReadInBatches(ListLoader::kBatchRows);
    q.Open();
    // The export ends early as soon as `batch` returns false.
    while (!q.Eof())
        if (!batch(q.FetchBatch(ListLoader::kBatchRows)))
            return;
}

QVector<QStringList> AccessLogStore::CsvHeaderLines(const AccessLogFilter& f, const QString& kindName)
{
    const auto all = QStringLiteral("全て");
    QVector<QStringList> lines;
    lines << QStringList{CsvQuoted(QStringLiteral("アクセスログ"))};
    lines << QStringList{CsvQuoted(QStringLiteral("期間")),
        CsvQuoted(
            f.from.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("～") + f.to.toString(QStringLiteral("yyyy/MM/dd")))};
    lines << QStringList{CsvQuoted(QStringLiteral("ユーザーID")), CsvQuoted(f.userId.isEmpty() ? all : f.userId)};
    lines << QStringList{CsvQuoted(QStringLiteral("患者ID")), f.patientId > 0 ? QString::number(f.patientId) : CsvQuoted(all)};
    lines << QStringList{CsvQuoted(QStringLiteral("種別")), CsvQuoted(f.kind > 0 ? kindName : all)};
    QStringList titles;
    // These titles stand in the order in which CsvLine returns its values; a column added or moved
    // in one must be changed in the other.
    for (const char* t : {"日時", "ユーザーID", "ユーザー名", "種別", "患者ID", "患者氏名", "サマリ", "内容", "DBユーザー",
             "端末アドレス", "端末時刻（保留分）"})
        titles << CsvQuoted(QString::fromUtf8(t));
    lines << titles;
    return lines;
}

QStringList AccessLogStore::CsvLine(const TRowSet& rows, int row)
{
    const QVariant id = rows.value(row, QStringLiteral("ID"));
    // A null patient ID becomes an empty field, as converting it directly would write 0. The ID is
    // written as a bare number, while the other columns are passed through CsvQuoted.
    return {CsvQuoted(Text(rows, row, "LOGTEXT")), CsvQuoted(Text(rows, row, "USERID")), CsvQuoted(Text(rows, row, "USERNM")),
        CsvQuoted(Text(rows, row, "KINDNM")), id.isNull() ? QString() : QString::number(id.toLongLong()),
        CsvQuoted(Text(rows, row, "KNJNAME")), CsvQuoted(Text(rows, row, "SKEY")), CsvQuoted(Text(rows, row, "DETAIL")),
        CsvQuoted(Text(rows, row, "DBUSER")), CsvQuoted(Text(rows, row, "TERMADDR")), CsvQuoted(Text(rows, row, "CLTEXT"))};
}
