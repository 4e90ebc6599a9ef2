/*
 * Reads and changes the rows that tie one summary version to its patient's diseases (D_TAIBYO) and
 * operations (D_TAIOPE). The lists of links start from the link tables, the lists of candidates
 * from the patient's own rows; both disease lists end in AddDiseaseTexts, and both operation lists
 * share the staff columns and joins. Changes to the diagnosis numbers go through ChangeNumbering,
 * which reads the stored marks, has a new list computed and writes only the difference in one
 * transaction. Removed diagnosis links are deleted, while removed procedure links stay as rows
 * with DELKBN 1.
 */
#include "SummaryLinks.h"
#include "Onset.h"
#include "SummaryStore.h"
#include "TextLiteral.h"
#include "TransactionGuard.h"

#include <algorithm>
#include <functional>

using SummaryStore::BindVersion;

namespace {

// For statements that name :ID beside :KNO and :VERNO; those on the link tables alone bind with
// BindVersion.
void BindKey(TKoruQuery& q, const SummaryLinkKey& key)
{
    q.ParamInt64(S("ID"), key.id);
    BindVersion(q, key.kno, key.verno);
}

// Writes the numbering `after` over `before` for one version: the removed
// links go in one statement, the changed numbers in another, however many
// rows move.
void WriteNumbering(const SummaryLinkKey& key, const QVector<DiagnosisMark>& before, const QVector<DiagnosisMark>& after)
{
    // Both statements collect their parameters during the same loop and get their text afterwards.
    // Each runs only if its list has entries, because an empty IN () or VALUES list is not valid
    // SQL.
    TKoruQuery removal, renumbering;
    QStringList removed, changed;
    // Links are matched by disease number, and only those in `before` are looked at: a mark found
    // only in `after` is not inserted, and a changed SNO1 or SNO2 is not written.
    for (const DiagnosisMark& b : before) {
        const auto a = std::find_if(after.begin(), after.end(), [&b](const DiagnosisMark& x) { return x.bno == b.bno; });
        if (a == after.end()) {
            // The list's size before the append numbers the parameter, so the names run B0, B1, B2
            // and match the placeholders joined below.
            const QString name = S("B%1").arg(removed.size());
            removed << S(":") + name;
            removal.ParamInt(name, b.bno);
        } else if (a->sno != b.sno) {
            const QString n = QString::number(changed.size());
            // The casts give both columns a type, since a VALUES list takes its types from its own
            // entries and not from the columns it is compared with.
            changed << S("(CAST(:B%1 AS INTEGER), CAST(:S%1 AS INTEGER))").arg(n);
            renumbering.ParamInt(S("B") + n, b.bno);
            renumbering.ParamInt(S("S") + n, a->sno);
        }
    }
    if (!removed.isEmpty()) {
        removal.Add(S("DELETE FROM \"KORU\".\"D_TAIBYO\""));
        removal.Add(S("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO AND \"BNO\" IN (%1)").arg(removed.join(S(", "))));
        BindVersion(removal, key.kno, key.verno);
        removal.ExecSQL();
    }
    if (!changed.isEmpty()) {
        // For example, diseases 11, 12, 13 numbered 1, 2, 3 become 11 and 13 numbered 1, 2: the
        // DELETE names 12, and this UPDATE gets the single pair (13, 2). Disease 11 appears in
        // neither.
        renumbering.Add(S("UPDATE \"KORU\".\"D_TAIBYO\" T SET \"SNO\" = C.\"SNO\""));
        renumbering.Add(S("FROM (VALUES %1) AS C (\"BNO\", \"SNO\")").arg(changed.join(S(", "))));
        renumbering.Add(S("WHERE T.\"KNO\" = :KNO AND T.\"VERNO\" = :VERNO AND T.\"BNO\" = C.\"BNO\""));
        BindVersion(renumbering, key.kno, key.verno);
        renumbering.ExecSQL();
    }
}

// Renumbers the version's links in one transaction: `change` turns the links
// as stored into the links to write, or returns false when nothing may be
// written.
bool ChangeNumbering(
    const SummaryLinkKey& key, const std::function<bool(const QVector<DiagnosisMark>&, QVector<DiagnosisMark>&)>& change)
{
    // The guard is opened before the links are read, so that reading, computing and writing belong
    // to the same transaction.
    TransactionGuard guard(TransactionGuard::Mode::Busy);
    const QVector<DiagnosisMark> before = SummaryLinkStore::DiagnosisMarks(key.kno, key.verno);
    QVector<DiagnosisMark> after;
    // Leaves before the commit; no statement has changed a row by then.
    if (!change(before, after))
        return false;
    WriteNumbering(key, before, after);
    guard.commit();
    return true;
}
}

void AddDiseaseTexts(TRowSet& set)
{
    // The set must already hold these three columns, as their positions are used unchecked.
    const int hjiki = set.fieldIndex(S("HJIKI"));
    const int dist = set.fieldIndex(S("DISTKBN"));
    const int tenki = set.fieldIndex(S("TENKI"));
    // The names are added in the same order as the values below; rows and fields would no longer
    // line up if one order changed alone.
    set.fields << S("HJIKINM") << S("DISTKBNN") << S("TENKIN");
    for (auto& row : set.rows) {
        // Only DISTKBN 1 gives the mark for a suspected disease. A link without a current disease
        // has nulls here; its null TENKI reaches OutcomeText as 0.
        row << Onset::Text(row[hjiki].toString()) << (row[dist].isNull() || row[dist].toInt() != 1 ? QString() : S("疑い"))
            << OutcomeText(row[tenki].toInt());
    }
}

QString OperationStaffColumns()
{
    // The text ends without a comma, so it has to close the select list. Its aliases U1, U2, J1
    // and J2 are those JoinOperationStaff creates, and a query needs both.
    return S(" U1.\"USERNM\" AS \"OPEDR1NM\", U2.\"USERNM\" AS \"OPEDR2NM\","
             " J1.\"USERNM\" AS \"JYO1NM\", J2.\"USERNM\" AS \"JYO2NM\"");
}

void JoinOperationStaff(TKoruQuery& q, const QString& operation)
{
    // With the operation alias O the first pair joins M_USER as U1 on U1.USERID = O.OPEDR1. The
    // joins are outer ones, so an operation stays listed when a staff ID is empty or has no user.
    const char* const staff[4][2] = {{"U1", "OPEDR1"}, {"U2", "OPEDR2"}, {"J1", "JYO1"}, {"J2", "JYO2"}};
    for (const auto& member : staff)
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" %1 ON %1.\"USERID\" = %2.\"%3\"")
                  .arg(QLatin1String(member[0]), operation, QLatin1String(member[1])));
}

namespace SummaryLinkStore {

TRowSet Diagnoses(const SummaryLinkKey& key)
{
    TKoruQuery q;
    q.Add(S("SELECT B.\"BNO\", B.\"SNO\", B.\"SNO1\", B.\"SNO2\", M.\"ICD102013\","));
    q.Add(S(" CASE WHEN K.\"BNO\" IS NULL THEN '患者病名削除済' ELSE K.\"BYONM\" END AS \"BYONM\","));
    q.Add(S(" K.\"DISTKBN\", K.\"HJIKI\", K.\"ENDDTE\", K.\"TENKI\", K.\"BIKO\""));
    q.Add(S("FROM \"KORU\".\"D_TAIBYO\" B"));
    // The DELKBN test belongs in the join condition: in the WHERE clause it would drop the links
    // whose disease was deleted, which are to appear with the substitute name chosen above.
    q.Add(S(" LEFT JOIN \"KORU\".\"D_KANBYO\" K ON K.\"ID\" = :ID AND K.\"BNO\" = B.\"BNO\" AND K.\"DELKBN\" = 0"));
    q.Add(S(" LEFT JOIN \"KORU\".\"M_NMAIN\" M ON M.\"BKNO\" = K.\"BKNO\""));
    q.Add(S("WHERE B.\"KNO\" = :KNO AND B.\"VERNO\" = :VERNO"));
    q.Add(S("ORDER BY B.\"SNO\", B.\"SNO1\", B.\"SNO2\""));
    BindKey(q, key);
    q.Open();
    TRowSet set = q.FetchAll();
    AddDiseaseTexts(set);
    return set;
}

TRowSet Procedures(const SummaryLinkKey& key)
{
    TKoruQuery q;
    q.Add(S("SELECT T.\"ONO\", T.\"RNO\", O.\"OPEDTE\", O.\"OPENM\", O.\"KCODE\", O.\"COMM\","));
    q.Add(OperationStaffColumns());
    q.Add(S("FROM \"KORU\".\"D_TAIOPE\" T"));
    // An inner join, unlike the one in Diagnoses: a live link whose operation is deleted is left
    // out of the list.
    q.Add(S(" JOIN \"KORU\".\"D_KANOPE\" O ON O.\"ID\" = :ID AND O.\"DELKBN\" = 0 AND O.\"ONO\" = T.\"ONO\""));
    JoinOperationStaff(q, S("O"));
    q.Add(S("WHERE T.\"KNO\" = :KNO AND T.\"VERNO\" = :VERNO AND T.\"DELKBN\" = 0"));
    q.Add(S("ORDER BY O.\"OPEDTE\""));
    BindKey(q, key);
    q.Open();
    return q.FetchAll();
}

QVector<DiagnosisMark> DiagnosisMarks(int kno, int verno)
{
    QVector<DiagnosisMark> marks;
    TKoruQuery q;
    q.Add(S("SELECT \"BNO\", \"SNO\", \"SNO1\", \"SNO2\" FROM \"KORU\".\"D_TAIBYO\""));
    q.Add(S("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO ORDER BY \"BNO\""));
    BindVersion(q, kno, verno);
    for (q.Open(); !q.Eof(); q.Next())
        marks << DiagnosisMark{q.AsInteger(S("BNO")), q.AsInteger(S("SNO")), q.AsString(S("SNO1")), q.AsString(S("SNO2"))};
    return marks;
}

StayDays Stay(int kno, int verno)
{
    StayDays days;
    TKoruQuery q;
    // Eight digits in year, month, day order compare as text just as the days do. The empty date
    // 1899-12-30 reads "18991230" and so falls below the limit tested further down.
    q.Add(S("SELECT TO_CHAR(\"NDTE\",'YYYYMMDD') AS \"NDTE\", TO_CHAR(\"TDTE\",'YYYYMMDD') AS \"TDTE\""));
    q.Add(S("FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    BindVersion(q, kno, verno);
    q.Open();
    // An unknown version returns with `found` false and both days empty.
    if (q.Eof())
        return days;
    days.found = true;
    days.admission = q.AsString(S("NDTE"));
    days.discharge = q.AsString(S("TDTE"));
    // A discharge date before 1900 is the empty date: not discharged.
    if (days.discharge < QLatin1String("19000101"))
        days.discharge.clear();
    return days;
}

TRowSet CandidateDiseases(const SummaryLinkKey& key, bool all, const StayDays& stay)
{
    TKoruQuery q;
    q.Add(S("SELECT K.\"BNO\", K.\"ADDDTE\", M.\"ICD102013\", K.\"BYONM\", K.\"DISTKBN\", K.\"HJIKI\","));
    q.Add(S(" K.\"ENDDTE\", K.\"TENKI\", K.\"BIKO\", B.\"SNO\", B.\"SNO1\", B.\"SNO2\""));
    q.Add(S("FROM \"KORU\".\"D_KANBYO\" K"));
    q.Add(S(" LEFT JOIN \"KORU\".\"M_NMAIN\" M ON M.\"BKNO\" = K.\"BKNO\""));
    // Version and disease are matched in the join, so a disease linked only to another version
    // still appears, with null SNO, SNO1 and SNO2.
    q.Add(S(" LEFT JOIN \"KORU\".\"D_TAIBYO\" B ON B.\"KNO\" = :KNO AND B.\"VERNO\" = :VERNO"));
    q.Add(S("  AND B.\"BNO\" = K.\"BNO\""));
    q.Add(S("WHERE K.\"ID\" = :ID AND K.\"DELKBN\" = 0"));
    if (!all) {
        // Diseases current at some time of the stay: the onset is not after
        // the discharge and the end not before the admission. An empty or
        // unknown onset ("00000000") and a missing end date leave that side
        // open; a summary without discharge leaves the stay open.
        q.Add(S(" AND COALESCE(K.\"HJIKI\", '') <= :TDTE"));
        q.Add(S(" AND CASE WHEN K.\"ENDDTE\" IS NULL OR TO_CHAR(K.\"ENDDTE\",'YYYYMMDD') < '19000101'"));
        q.Add(S("  THEN '99999999' ELSE TO_CHAR(K.\"ENDDTE\",'YYYYMMDD') END >= :NDTE"));
        // For a stay from 20240401 to 20240410, a disease with onset 20240405 and no end passes,
        // as its end counts as 99999999; one that ended on 20240331 fails the second condition.
        q.ParamStr(S("TDTE"), stay.discharge.isEmpty() ? S("99999999") : stay.discharge, 8);
        q.ParamStr(S("NDTE"), stay.admission, 8);
    }
    q.Add(S("ORDER BY B.\"SNO\" NULLS FIRST, K.\"BNO\""));
    BindKey(q, key);
    q.Open();
    TRowSet set = q.FetchAll();
    AddDiseaseTexts(set);
    return set;
}

TRowSet CandidateOperations(const SummaryLinkKey& key, bool all, const QString& admission, const QString& end)
{
    TKoruQuery q;
    q.Add(S("SELECT O.\"ONO\", O.\"OPEDTE\", O.\"OPENM\", O.\"KCODE\", O.\"COMM\", L.\"KNO\", L.\"RNO\","));
    q.Add(OperationStaffColumns());
    q.Add(S("FROM \"KORU\".\"D_KANOPE\" O"));
    JoinOperationStaff(q, S("O"));
    q.Add(S(" LEFT JOIN \"KORU\".\"D_TAIOPE\" L ON L.\"KNO\" = :KNO AND L.\"VERNO\" = :VERNO"));
    // Testing DELKBN in the join makes an operation whose link was removed appear as not linked,
    // with null KNO and RNO.
    q.Add(S("  AND L.\"ONO\" = O.\"ONO\" AND L.\"DELKBN\" = 0"));
    q.Add(S("WHERE O.\"ID\" = :ID AND O.\"DELKBN\" = 0"));
    if (!all) {
        // Both end days are included. Unlike CandidateDiseases, nothing here replaces an empty
        // discharge day, so the caller has to pass an actual last day.
        q.Add(S(" AND TO_CHAR(O.\"OPEDTE\",'YYYYMMDD') BETWEEN :NDTE AND :TDTE"));
        q.ParamStr(S("NDTE"), admission, 8);
        q.ParamStr(S("TDTE"), end, 8);
    }
    q.Add(S("ORDER BY O.\"OPEDTE\" DESC"));
    BindKey(q, key);
    q.Open();
    return q.FetchAll();
}

void LinkDiagnosis(const SummaryLinkKey& key, int bno, int sno, const QString& sno1, const QString& sno2)
{
    TKoruQuery q;
    // The number is stored as given: the other links are neither checked nor shifted to make room
    // for it.
    q.Add(S("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\", \"VERNO\", \"BNO\", \"SNO\", \"SNO1\", \"SNO2\")"));
    q.Add(S("VALUES (:KNO, :VERNO, :BNO, :SNO, :SNO1, :SNO2)"));
    BindVersion(q, key.kno, key.verno);
    q.ParamInt(S("BNO"), bno);
    q.ParamInt(S("SNO"), sno);
    q.ParamStr(S("SNO1"), sno1.trimmed(), 4);
    q.ParamStr(S("SNO2"), sno2.trimmed(), 4);
    q.ExecSQL();
}

bool LinkProcedure(const SummaryLinkKey& key, int ono, const QString& loginUserId)
{
    // The next link number counts removed links too; the insert stores
    // nothing when the operation is linked already (another workstation may
    // have linked it since the list was read), so at most one link per
    // operation is live.
    TKoruQuery q;
    q.Add(S("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\", \"VERNO\", \"ONO\", \"RNO\", \"DELKBN\","));
    q.Add(S(" \"INSDTM\", \"INSUSERID\")"));
    // An aggregate without GROUP BY yields one row even when nothing matches, so the first link of
    // an operation gets number 1.
    q.Add(S("SELECT :KNO, :VERNO, :ONO, COALESCE(MAX(A.\"RNO\"), 0) + 1, 0,"));
    q.Add(S(" DATE_TRUNC('second',NOW()), :INSUSERID"));
    q.Add(S("FROM \"KORU\".\"D_TAIOPE\" A"));
    q.Add(S("WHERE A.\"KNO\" = :WKNO AND A.\"VERNO\" = :WVERNO AND A.\"ONO\" = :WONO"));
    // With links 1 and 2 both removed the count is 0 and link 3 is inserted. With link 2 live the
    // count is 1, the only row is dropped, and the method returns false.
    q.Add(S("HAVING COUNT(CASE WHEN A.\"DELKBN\" = 0 THEN 1 END) = 0"));
    BindVersion(q, key.kno, key.verno);
    q.ParamInt(S("ONO"), ono);
    q.ParamStr(S("INSUSERID"), loginUserId, 24);
    q.ParamInt(S("WKNO"), key.kno);
    q.ParamInt(S("WVERNO"), key.verno);
    q.ParamInt(S("WONO"), ono);
    return q.ExecSQL() != 0;
}

bool UnlinkDiagnosis(const SummaryLinkKey& key, int bno, int sno)
{
    return ChangeNumbering(key, [bno, sno](const QVector<DiagnosisMark>& before, QVector<DiagnosisMark>& after) {
        // The row must still stand where the grid showed it.
        const bool there
            = std::any_of(before.begin(), before.end(), [&](const DiagnosisMark& m) { return m.bno == bno && m.sno == sno; });
        if (!there)
            return false;
        // The mark missing from the new list becomes the DELETE in WriteNumbering, and the numbers
        // that closed up become its UPDATE.
        after = RemoveDiagnosisMark(before, bno);
        return true;
    });
}

void RaiseDiagnosis(const SummaryLinkKey& key, int bno)
{
    ChangeNumbering(key, [bno](const QVector<DiagnosisMark>& before, QVector<DiagnosisMark>& after) {
        // When the move changes no number, WriteNumbering runs no statement and the transaction
        // commits without a change.
        after = MoveDiagnosisGroupUp(before, bno);
        return true;
    });
}

void UnlinkProcedure(const SummaryLinkKey& key, int ono, int rno)
{
    TKoruQuery q;
    // Keeping the row keeps its RNO in use, so LinkProcedure gives a later link of the same
    // operation a higher number. If no row matches, nothing changes and the caller is not told.
    q.Add(S("UPDATE \"KORU\".\"D_TAIOPE\" SET \"DELKBN\" = 1"));
    q.Add(S("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO AND \"ONO\" = :ONO AND \"RNO\" = :RNO"));
    BindVersion(q, key.kno, key.verno);
    q.ParamInt(S("ONO"), ono);
    q.ParamInt(S("RNO"), rno);
    q.ExecSQL();
}

}
