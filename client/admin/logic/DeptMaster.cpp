/*
 * Keeps the departments in M_KA and the doctors' memberships in M_DRKA, and turns the departments
 * into a CSV file. The department code links the two tables. CheckDeptInput only looks at the
 * values and DeptStore::Save does not call it, so a caller has to check before saving. No
 * transaction is begun here, so a caller whose changes must succeed or fail together has to open
 * one around them.
 */
#include "DeptMaster.h"
#include "TextTrim.h"

DeptRefusal CheckDeptInput(const DeptValues& v)
{
    // Code 0 stands for no input, as it is the default of DeptValues, so it cannot serve as a
    // department's code.
    if (v.code == 0)
        return {QStringLiteral("診療科コードが未入力です。"), DeptField::Code};
    if (IsBlank(v.name))
        return {QStringLiteral("診療科名が未入力です。"), DeptField::Name};
    // This tests for an empty text only, whereas the name above must not be blank either.
    if (v.shortName.isEmpty())
        return {QStringLiteral("診療科略称が未入力です。"), DeptField::ShortName};
    return {};
}

namespace DeptStore {

TRowSet LoadList()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSDTM\", \"INSUSERID\", \"UPDDTM\","));
    q.Add(QStringLiteral(" \"UPDUSERID\","));
    // A DSPKBN of NULL, or one other than 0 and 1, gets an empty mark instead of a circle or a
    // cross.
    q.Add(QStringLiteral(" CASE \"DSPKBN\" WHEN 0 THEN '○' WHEN 1 THEN '×' ELSE '' END AS \"DSPMK\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_KA\" ORDER BY \"KACD\""));
    q.Open();
    return q.FetchAll();
}

std::optional<DeptValues> Read(int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\" FROM \"KORU\".\"M_KA\""));
    q.Add(QStringLiteral("WHERE \"KACD\" = :KACD"));
    q.ParamInt(QStringLiteral("KACD"), code);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    DeptValues v;
    v.code = q.AsInteger(QStringLiteral("KACD"));
    v.name = q.AsString(QStringLiteral("KANM"));
    v.shortName = q.AsString(QStringLiteral("KARNM"));
    // Only 1 counts as hidden. A stored 2 would read as shown, and saving that department again
    // would write 0.
    v.hidden = q.AsInteger(QStringLiteral("DSPKBN")) == 1;
    return v;
}

void Save(const DeptValues& v, const QString& loginUserId)
{
    TKoruQuery q;
    // A lookup by code picks the statement. Both statements use the same parameter names, so the
    // one set of bindings below serves either; a parameter added to one must be added to the other
    // or bound separately.
    if (Read(v.code)) {
        q.Add(QStringLiteral("UPDATE \"KORU\".\"M_KA\" SET \"KANM\" = :KANM, \"KARNM\" = :KARNM, \"DSPKBN\" = :DSPKBN,"));
        q.Add(QStringLiteral(" \"UPDDTM\" = NOW(), \"UPDUSERID\" = :LOGINID"));
        q.Add(QStringLiteral("WHERE \"KACD\" = :KACD"));
    } else {
        q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\","));
        q.Add(QStringLiteral(" \"INSDTM\", \"INSUSERID\", \"UPDDTM\", \"UPDUSERID\")"));
        q.Add(QStringLiteral("VALUES (:KACD, :KANM, :KARNM, :DSPKBN, NOW(), :LOGINID, NOW(), :LOGINID)"));
    }
    q.ParamInt(QStringLiteral("KACD"), v.code);
    q.ParamStr(QStringLiteral("KANM"), v.name, 50);
    q.ParamStr(QStringLiteral("KARNM"), v.shortName, 2);
    q.ParamInt(QStringLiteral("DSPKBN"), v.hidden ? 1 : 0);
    q.ParamStr(QStringLiteral("LOGINID"), loginUserId, 24);
    q.ExecSQL();
}

bool UsedBySummary(int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KACD\" = :KACD"));
    q.ParamInt(QStringLiteral("KACD"), code);
    q.Open();
    // COUNT(*) gives a row even when nothing matches, so the number holds the answer and not the
    // presence of a row.
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

// Does not ask whether summaries still use the code; a caller that must keep such departments has
// to call UsedBySummary first.
void Delete(int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = :KACD"));
    q.ParamInt(QStringLiteral("KACD"), code);
    q.ExecSQL();
    // Memberships left behind would drop out of the doctor's list, which joins M_KA, but would
    // come back if the same code were registered again.
    TKoruQuery d;
    d.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_DRKA\" WHERE \"KACD\" = :KACD"));
    d.ParamInt(QStringLiteral("KACD"), code);
    d.ExecSQL();
}

TCsvFile CsvFile()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\" FROM \"KORU\".\"M_KA\" ORDER BY \"KACD\""));
    q.Open();
    return DeptCsvFile(q.FetchAll());
}

}

TCsvFile DeptCsvFile(const TRowSet& depts)
{
    TCsvFile csv;
    csv.AddRow({CsvQuoted(QStringLiteral("診療科コード")), CsvQuoted(QStringLiteral("診療科名")),
        CsvQuoted(QStringLiteral("診療科略称")), CsvQuoted(QStringLiteral("表示区分"))});
    for (int r = 0; r < depts.rowCount(); ++r) {
        const QVariant dsp = depts.value(r, QStringLiteral("DSPKBN"));
        // The null test matters because a null QVariant converts to 0, which would count as shown.
        // So 0 gives 表示, while 1 and NULL give 非表示.
        const bool shown = !dsp.isNull() && dsp.toInt() == 0;
        csv.AddRow({QString::number(depts.value(r, QStringLiteral("KACD")).toInt()),
            CsvQuoted(depts.value(r, QStringLiteral("KANM")).toString(), 48),
            CsvQuoted(depts.value(r, QStringLiteral("KARNM")).toString(), 2),
            CsvQuoted(shown ? QStringLiteral("表示") : QStringLiteral("非表示"))});
    }
    return csv;
}

namespace DoctorDeptStore {

TRowSet Doctors()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERNM\" FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"JTYP\" = 0 ORDER BY \"USERID\""));
    q.Open();
    return q.FetchAll();
}

TRowSet Departments()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\" FROM \"KORU\".\"M_KA\" ORDER BY \"KACD\""));
    q.Open();
    return q.FetchAll();
}

TRowSet LoadList(const QString& userId)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT D.\"USERID\", D.\"KACD\", K.\"KANM\", K.\"DSPKBN\","));
    // Everything but 0 gets the cross here, NULL included, whereas DeptStore::LoadList leaves the
    // mark empty for NULL.
    q.Add(QStringLiteral(" CASE WHEN K.\"DSPKBN\" = 0 THEN '〇' ELSE '×' END AS \"DSPMK\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_DRKA\" D"));
    // The inner join leaves out a membership whose department is not in M_KA, though Exists still
    // finds it.
    q.Add(QStringLiteral("JOIN \"KORU\".\"M_KA\" K ON K.\"KACD\" = D.\"KACD\""));
    q.Add(QStringLiteral("WHERE D.\"USERID\" = :USERID ORDER BY D.\"KACD\""));
    q.ParamStr(QStringLiteral("USERID"), userId, 24);
    q.Open();
    return q.FetchAll();
}

bool Exists(const QString& userId, int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"M_DRKA\""));
    q.Add(QStringLiteral("WHERE \"USERID\" = :USERID AND \"KACD\" = :KACD"));
    q.ParamStr(QStringLiteral("USERID"), userId, 24);
    q.ParamInt(QStringLiteral("KACD"), code);
    q.Open();
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

// Adds the row without looking for one already there; Exists lets the caller ask beforehand.
void Insert(const QString& userId, int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_DRKA\" (\"USERID\", \"KACD\") VALUES (:USERID, :KACD)"));
    q.ParamStr(QStringLiteral("USERID"), userId, 24);
    q.ParamInt(QStringLiteral("KACD"), code);
    q.ExecSQL();
}

void Delete(const QString& userId, int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_DRKA\" WHERE \"USERID\" = :USERID AND \"KACD\" = :KACD"));
    q.ParamStr(QStringLiteral("USERID"), userId, 24);
    q.ParamInt(QStringLiteral("KACD"), code);
    q.ExecSQL();
}

}
