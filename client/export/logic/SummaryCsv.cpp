/*
 * Turns discharge summaries into CSV lines and fetches them from the database in batches. Read
 * gets the next summaries from ReadBatch, has ReadLinks fill in their diagnoses and procedures,
 * and passes the finished batch to the caller's function. AddLine writes one record, helped by
 * AddMark, AddDiagnosis and AddProcedure, which each add a fixed number of fields whether or not
 * there is data, so that values stay under the names HeaderLines gives. Column tables and writing
 * code must therefore change together, as must the select lists and the enums that index the
 * fetched rows.
 */
#include "SummaryCsv.h"
#include "CommonU.h"
#include "CsvU.h"
#include "DiagnosisNumbering.h"
#include "KoruQuery.h"
#include "LikePattern.h"
#include "Onset.h"
#include "SummaryLinks.h"
#include "TextLiteral.h"
#include "TextTrim.h"

#include <QHash>

namespace {
const QString kAll = S("全て");

// Texts keep their line breaks and commas out of the field as "\n".
void Prepared(TCsvLine& out, const QString& text) { out.QuotedField(text, u"\\n"); }

// Tests only that the time is valid. A stored date before 1900 is valid too, so AddLine checks
// HasDischarge before it passes the discharge date here.
void DateField(TCsvLine& out, const QDateTime& t)
{
    if (t.isValid())
        out.Date(t.date());
    else
        out.Bare({});
}

QString Bare(qint64 n) { return QString::number(n); }

// A summary without discharge may hold a date before 1900 instead of NULL, so being valid is not
// enough. AddConditions draws the same line at 1900 in SQL; the two must agree.
bool HasDischarge(const TrecCsv& r) { return r.TDTE.isValid() && r.TDTE.date().year() >= 1900; }

// The condition as the header names it: the chosen value, or 全て.
QStringList Named(const char* name, const QString& value)
{
    return {CsvQuoted(QString::fromUtf8(name)), CsvQuoted(value.isEmpty() ? kAll : value)};
}

// A blank text returns an empty string, which Named then shows as 全て. Typing 肺炎 gives 「肺炎」を含む.
QString Containing(const QString& typed) { return IsBlank(typed) ? QString() : S("「") + typed + S("」を含む"); }

QString Range(const QDate& from, const QDate& to) { return CsvQuoted(DateText(from) + S(" ～ ") + DateText(to)); }

// These 46 names follow the order of AddLine. With four diagnosis blocks of 11 and two procedure
// blocks of 12 they make 46 + 44 + 24 = 114 columns.
const char* const kColumns[] = {"管理番号", "Version", "Version確定日", "旧Version", "削除", "診療科CD", "診療科名", "患者ID",
    "患者フリガナ", "患者氏名", "入院日", "退院日", "入院種別", "入院回数", "主訴・入院理由", "入院までの経過", "入院経過",
    "退院時状況", "退院時使用薬剤", "退院時方針", "主治医ID", "主治医", "担当医1ID", "担当医1", "担当医2ID", "担当医2",
    "担当医3ID", "担当医3", "記載医ID", "記載医", "記載", "記載完了者ID", "記載完了者", "記載完了日時", "記載完了まで経過日数",
    "承認", "承認者ID", "承認者", "承認日時", "承認まで経過日数", "完成確認", "完成確認者ID", "完成確認者", "完成確認日時",
    "完成確認まで経過日数", "退院後経過日数"};
// One block of 11, repeated by HeaderLines for each slot. AddDiagnosis must add as many fields in
// this order.
const char* const kDiagnosisColumns[]
    = {"#1", "#2", "#3", "病名登録日", "病名管理番号", "病名", "疑い", "発生時期", "転帰", "病名備考", "ICD10"};
const char* const kProcedureColumns[]
    = {"手術日", "術名", "術者1ID", "術者1", "術者2ID", "術者2", "助手1ID", "助手1", "助手2ID", "助手2", "手術備考", "Kコード"};

void AddQuotedNames(QStringList& out, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        out << CsvQuoted(QString::fromUtf8(names[i]));
}

// A workflow mark: its text, who set it and when, and the days from the
// discharge; five empty fields when it is not set.
void AddMark(TCsvLine& out, const TrecCsv& r, int flag, QStringView done, const QString& user, const QString& userName,
    const QDateTime& at)
{
    // Three quoted and two bare empty fields match the set case below, where mark, user ID and
    // name are quoted and the date and day count are not.
    if (flag == 0) {
        out.Quoted({}).Quoted({}).Quoted({}).Bare({}).Bare({});
        return;
    }
    out.Quoted(done).Quoted(user).Quoted(userName);
    DateField(out, at);
    // Without a discharge there is nothing to count from. With one on 1 March at 12:00 and the
    // mark set on 5 March at 11:00, 95 hours have passed, which gives 3 days.
    if (HasDischarge(r))
        out.Number(SummaryCsv::ElapsedDays(r.TDTE, at));
    else
        out.Bare({});
}

void AddDiagnosis(TCsvLine& out, const TrecCsvByo* b)
{
    // A null pointer means an unused slot. It still takes 11 fields, 4 here and 7 from the loop;
    // otherwise the following diagnoses and procedures would move to the left under wrong names.
    if (!b) {
        out.Bare({}).Quoted({}).Quoted({}).Bare({});
        for (int i = 0; i < 7; ++i)
            out.Quoted({});
        return;
    }
    out.Number(b->SNO).Quoted(b->SNO1).Quoted(b->SNO2).Date(b->ADDDTE).Quoted(b->BKNO).Quoted(b->BYONM);
    out.Quoted(b->DISTKBN == 1 ? QStringView(u"疑い") : QStringView());
    // An empty onset is left empty without asking Onset::Text.
    out.Quoted(b->HJIKI.isEmpty() ? QString() : Onset::Text(b->HJIKI)).Quoted(OutcomeText(b->TENKI));
    Prepared(out, b->BIKO);
    out.Quoted(b->ICD102013);
}

void AddProcedure(TCsvLine& out, const TrecCsvOpe* o)
{
    // An unused slot takes 12 fields like a filled one: the bare date and 11 quoted texts.
    if (!o) {
        out.Bare({});
        for (int i = 0; i < 11; ++i)
            out.Quoted({});
        return;
    }
    // Date, nine names and IDs, comment and code follow the order of kProcedureColumns. Each staff
    // ID comes directly before its name.
    out.Date(o->OPEDTE);
    for (const QString* v :
        {&o->OPENM, &o->OPEDR1, &o->OPEDR1NM, &o->OPEDR2, &o->OPEDR2NM, &o->JYO1, &o->JYO1NM, &o->JYO2, &o->JYO2NM})
        out.Quoted(*v);
    Prepared(out, o->COMM);
    out.Quoted(o->KCODE);
}

// ---- reading ----

// A value of a fetched row. Rows are read by position: looking each field up
// by name costs more than the rest of reading it.
QDateTime When(const QVariant& v) { return v.isNull() ? QDateTime() : v.toDateTime(); }

// NULL becomes the zero date here, while When turns it into an invalid date-time. Diagnosis and
// procedure dates come through this one, the summary's own dates through When.
QDate Day(const QVariant& v) { return v.isNull() ? TKoruQuery::ZeroDate() : v.toDateTime().date(); }

// Adds the WHERE clause for the alias T, which the caller's FROM must define. Each optional
// condition binds its parameter right where it adds its text, so text and parameters stay in step.
// ReadBatch appends a further AND after this, so the clause must end at the top level, with its
// parentheses closed.
void AddConditions(TKoruQuery& q, const SummaryCsvFilter& f)
{
    q.Add(S("WHERE T.\"ID\" > 0"));
    // Department 0 is a value that can be chosen; only a negative code means every department.
    if (f.kacd >= 0) {
        q.Add(S(" AND T.\"KACD\" = :KACD"));
        q.ParamInt(S("KACD"), f.kacd);
    }
    // Leaves out deleted rows and superseded versions together, so without the option only active
    // versions remain.
    if (!f.withDeleted)
        q.Add(S(" AND T.\"DELKBN\" = 0 AND T.\"ACTKBN\" = 1"));
    if (f.id > 0) {
        q.Add(S(" AND T.\"ID\" = :ID"));
        q.ParamInt64(S("ID"), f.id);
    }
    // Plain ranges on the stored date-times, so an index can serve them.
    q.Add(S(" AND T.\"NDTE\" >= CAST(:NDTEF AS timestamptz) AND T.\"NDTE\" < CAST(:NDTET AS timestamptz)"));
    // The upper bound is the start of the next day and is itself excluded. A range up to 31 March
    // thus becomes "before 1 April" and keeps an admission on 31 March at 23:59.
    q.ParamDate(S("NDTEF"), f.ndteFrom);
    q.ParamDate(S("NDTET"), f.ndteTo.addDays(1));
    // A summary without discharge date counts as discharged on the first
    // day of the range, so it passes whenever the range is not empty.
    q.Add(S(" AND ((T.\"TDTE\" >= CAST(:TDTEF AS timestamptz) AND T.\"TDTE\" < CAST(:TDTET AS timestamptz))"));
    // Either text closes the parenthesis opened in the line above, so a change to one branch must
    // keep the other balanced. With a range that ends before it starts, the first half matches
    // nothing and the second is left out, so no summary passes.
    q.Add(f.tdteFrom <= f.tdteTo ? S("  OR T.\"TDTE\" < CAST('19000101' AS timestamptz))") : S(")"));
    q.ParamDate(S("TDTEF"), f.tdteFrom);
    q.ParamDate(S("TDTET"), f.tdteTo.addDays(1));
    if (!f.syudr.isEmpty()) {
        q.Add(S(" AND T.\"SYUDR\" = :SYUDR"));
        q.ParamStr(S("SYUDR"), f.syudr, 24);
    }
    if (!f.tandr.isEmpty()) {
        // The doctor may stand in any of the three places. The outer parentheses keep the ORs from
        // undoing the other conditions.
        q.Add(S(" AND (T.\"TANDR1\" = :TANDR OR T.\"TANDR2\" = :TANDR OR T.\"TANDR3\" = :TANDR)"));
        q.ParamStr(S("TANDR"), f.tandr, 24);
    }
    // Values 1 to 3 look for a mark that is still missing, and 4 for the completed one. Any other
    // value adds no condition.
    switch (f.progress) {
    case 1:
        q.Add(S(" AND T.\"WFLG\" = 0"));
        break;
    case 2:
        q.Add(S(" AND T.\"SFLG\" = 0"));
        break;
    case 3:
        q.Add(S(" AND T.\"KFLG\" = 0"));
        break;
    case 4:
        q.Add(S(" AND T.\"KFLG\" = 1"));
        break;
    default:
        break;
    }
    // The search uses the trimmed texts, while the header shows them as they were typed.
    const QString byonm = f.byonm.trimmed();
    const QString icd = f.icd10.trimmed();
    // With both texts blank no diagnosis is looked at, so onlyMain narrows the result only
    // together with a name or a code.
    if (byonm.isEmpty() && icd.isEmpty())
        return;
    // One diagnosis of the version must match: a semi-join, so a summary
    // with several matching diagnoses is still one line.
    q.Add(S(" AND EXISTS (SELECT 1 FROM \"KORU\".\"D_TAIBYO\" FB"));
    // A diagnosis is found by patient and BNO, so the patient comes from the outer T. Deleted
    // diagnoses do not count as a match.
    q.Add(S("  JOIN \"KORU\".\"D_KANBYO\" FK ON FK.\"ID\" = T.\"ID\" AND FK.\"BNO\" = FB.\"BNO\" AND FK.\"DELKBN\" = 0"));
    q.Add(S("  LEFT JOIN \"KORU\".\"M_NMAIN\" FN ON FN.\"BKNO\" = FK.\"BKNO\""));
    q.Add(S("  WHERE FB.\"KNO\" = T.\"KNO\" AND FB.\"VERNO\" = T.\"VERNO\""));
    if (f.onlyMain)
        q.Add(S("   AND FB.\"SNO\" = 1"));
    // Name and code are tested inside the same EXISTS, so one diagnosis must satisfy both. A
    // summary with the name on one diagnosis and the code on another does not pass.
    if (!byonm.isEmpty()) {
        q.Add(S("   AND FK.\"BYONM\" LIKE :BYONM"));
        q.ParamStr(S("BYONM"), LikeContains(byonm), LikePatternSize(byonm.size()));
    }
    // A diagnosis without a row in M_NMAIN has a NULL code from the left join. LIKE is then not
    // true, so a search by code leaves it out, while a search by name alone still finds it.
    if (!icd.isEmpty()) {
        q.Add(S("   AND FN.\"ICD102013\" LIKE :ICD"));
        q.ParamStr(S("ICD"), LikeContains(icd), LikePatternSize(icd.size()));
    }
    q.Add(S(" )"));
}

// The user name of a column, joined under its own alias.
void JoinUser(TKoruQuery& q, const char* alias, const char* column)
{
    // A left join, so a summary whose user is unknown keeps its line. Alias and column become part
    // of the SQL text itself and must be literals from this code.
    q.Add(S("LEFT JOIN \"KORU\".\"M_USER\" %1 ON %1.\"USERID\" = T.\"%2\"")
              .arg(QString::fromLatin1(alias), QString::fromLatin1(column)));
}

TListColumn ListColumn(const char* name, const char* expression, TListColumn::Type type)
{
    return TListColumn{QString::fromLatin1(name), QString::fromLatin1(expression), type};
}

// The columns of a summary's line, in the order of the select list.
enum Column {
    // These names are indexes into a fetched row, starting at 0. A column added to the list in
    // ReadBatch needs its name at the same place here.
    cKNO,
    cVERNO,
    cACTKBN,
    cDELKBN,
    cKACD,
    cKANM,
    cID,
    cKNJKANA,
    cKNJNAME,
    cNDTE,
    cTDTE,
    cNSYU,
    cNYUCNT,
    cNYURIYU,
    cNYUBEFKEIKA,
    cNYUKEIKA,
    cTAIJOUHO,
    cTAIYAKU,
    cTAIHOU,
    cSYUDR,
    cSYUDRNM,
    cTANDR1,
    cTANDR1NM,
    cTANDR2,
    cTANDR2NM,
    cTANDR3,
    cTANDR3NM,
    cWDR,
    cWDRNM,
    cWFLG,
    cWUSERID,
    cWUSERNM,
    cWDTM,
    cSFLG,
    cSUSERID,
    cSUSERNM,
    cSDTM,
    cKFLG,
    cKUSERID,
    cKUSERNM,
    cKDTM,
    cVERDTE,
    // Not a column but their number, as it stands after the last one. New names go before it.
    cColumns
};

// Returns up to `size` summaries below the given number and version, highest first, still without
// diagnoses and procedures. A lastKno of 0 asks for the first batch.
QVector<TrecCsv> ReadBatch(const SummaryCsvFilter& f, int lastKno, int lastVerno, int size)
{
    TKoruQuery q;
    // Forty fields of each of tens of thousands of summaries, read in
    // rowsets, which the driver fills many times faster than value by value.
    using C = TListColumn;
    const QVector<TListColumn> columns{
        ListColumn("KNO", "T.\"KNO\"", C::Int),
        ListColumn("VERNO", "T.\"VERNO\"", C::Int),
        ListColumn("ACTKBN", "T.\"ACTKBN\"", C::Int),
        ListColumn("DELKBN", "T.\"DELKBN\"", C::Int),
        ListColumn("KACD", "T.\"KACD\"", C::Int),
        ListColumn("KANM", "KA.\"KANM\"", C::Text),
        ListColumn("ID", "T.\"ID\"", C::Int64),
        ListColumn("KNJKANA", "K.\"KNJKANA\"", C::Text),
        ListColumn("KNJNAME", "K.\"KNJNAME\"", C::Text),
        ListColumn("NDTE", "T.\"NDTE\"", C::DateTime),
        ListColumn("TDTE", "T.\"TDTE\"", C::DateTime),
        ListColumn("NSYU", "T.\"NSYU\"", C::Int),
        ListColumn("NYUCNT", "T.\"NYUCNT\"", C::Int),
        ListColumn("NYURIYU", "T.\"NYURIYU\"", C::Text),
        ListColumn("NYUBEFKEIKA", "T.\"NYUBEFKEIKA\"", C::Text),
        ListColumn("NYUKEIKA", "T.\"NYUKEIKA\"", C::Text),
        ListColumn("TAIJOUHO", "T.\"TAIJOUHO\"", C::Text),
        ListColumn("TAIYAKU", "T.\"TAIYAKU\"", C::Text),
        ListColumn("TAIHOU", "T.\"TAIHOU\"", C::Text),
        ListColumn("SYUDR", "T.\"SYUDR\"", C::Text),
        ListColumn("SYUDRNM", "U1.\"USERNM\"", C::Text),
        ListColumn("TANDR1", "T.\"TANDR1\"", C::Text),
        ListColumn("TANDR1NM", "U2.\"USERNM\"", C::Text),
        ListColumn("TANDR2", "T.\"TANDR2\"", C::Text),
        ListColumn("TANDR2NM", "U3.\"USERNM\"", C::Text),
        ListColumn("TANDR3", "T.\"TANDR3\"", C::Text),
        ListColumn("TANDR3NM", "U4.\"USERNM\"", C::Text),
        ListColumn("WDR", "T.\"WDR\"", C::Text),
        ListColumn("WDRNM", "U5.\"USERNM\"", C::Text),
        ListColumn("WFLG", "T.\"WFLG\"", C::Int),
        ListColumn("WUSERID", "T.\"WUSERID\"", C::Text),
        ListColumn("WUSERNM", "U6.\"USERNM\"", C::Text),
        ListColumn("WDTM", "T.\"WDTM\"", C::DateTime),
        ListColumn("SFLG", "T.\"SFLG\"", C::Int),
        ListColumn("SUSERID", "T.\"SUSERID\"", C::Text),
        ListColumn("SUSERNM", "U7.\"USERNM\"", C::Text),
        ListColumn("SDTM", "T.\"SDTM\"", C::DateTime),
        ListColumn("KFLG", "T.\"KFLG\"", C::Int),
        ListColumn("KUSERID", "T.\"KUSERID\"", C::Text),
        ListColumn("KUSERNM", "U8.\"USERNM\"", C::Text),
        ListColumn("KDTM", "T.\"KDTM\"", C::DateTime),
        ListColumn("VERDTE", "T.\"VERDTE\"", C::DateTime),
    };
    // Catches a column missing on one side, in debug builds only. Two columns swapped keep the
    // count and pass, and their values would then land in each other's fields.
    Q_ASSERT(columns.size() == cColumns);
    // The row carries the summary's five texts.
    q.AddListSelect(columns);
    q.Add(S("FROM \"KORU\".\"D_TAIYOU\" T"));
    q.Add(S("LEFT JOIN \"KORU\".\"M_KA\" KA ON KA.\"KACD\" = T.\"KACD\""));
    // The tests for the current patient row are part of the join. Moved to the WHERE clause, they
    // would remove the summaries of patients who have no such row.
    q.Add(S("LEFT JOIN \"KORU\".\"M_KANJA\" K ON K.\"ID\" = T.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
    JoinUser(q, "U1", "SYUDR");
    JoinUser(q, "U2", "TANDR1");
    JoinUser(q, "U3", "TANDR2");
    JoinUser(q, "U4", "TANDR3");
    JoinUser(q, "U5", "WDR");
    JoinUser(q, "U6", "WUSERID");
    JoinUser(q, "U7", "SUSERID");
    JoinUser(q, "U8", "KUSERID");
    AddConditions(q, f);
    // Each batch continues after the last line of the one before.
    if (lastKno > 0) {
        // The pair is compared number first, then version, which fits the descending order below.
        // After number 120 version 2 come 120 version 1 and then 119 with any version. Unlike an
        // offset, this does not shift when rows are added or removed between two batches.
        q.Add(S(" AND (T.\"KNO\", T.\"VERNO\") < (:LASTKNO, :LASTVERNO)"));
        q.ParamInt(S("LASTKNO"), lastKno);
        q.ParamInt(S("LASTVERNO"), lastVerno);
    }
    // The order must remain on these two columns, since the last row of a batch tells where the
    // next one begins.
    q.Add(S("ORDER BY T.\"KNO\" DESC, T.\"VERNO\" DESC LIMIT %1").arg(size));
    q.Open();
    const TRowSet set = q.FetchAll();
    QVector<TrecCsv> rows;
    rows.reserve(set.rowCount());
    for (const QVector<QVariant>& v : set.rows) {
        TrecCsv r;
        r.KNO = v[cKNO].toInt();
        r.VERNO = v[cVERNO].toInt();
        r.ACTKBN = v[cACTKBN].toInt();
        r.DELKBN = v[cDELKBN].toInt();
        r.KACD = v[cKACD].toInt();
        r.KANM = v[cKANM].toString();
        r.ID = v[cID].toLongLong();
        r.KNJKANA = v[cKNJKANA].toString();
        r.KNJNM = v[cKNJNAME].toString();
        r.NDTE = When(v[cNDTE]);
        r.TDTE = When(v[cTDTE]);
        r.NSYU = v[cNSYU].toInt();
        r.NYUCNT = v[cNYUCNT].toInt();
        r.NYURIYU = v[cNYURIYU].toString();
        r.NYUBEFKEIKA = v[cNYUBEFKEIKA].toString();
        r.NYUKEIKA = v[cNYUKEIKA].toString();
        r.TAIJOUHO = v[cTAIJOUHO].toString();
        r.TAIYAKU = v[cTAIYAKU].toString();
        r.TAIHOU = v[cTAIHOU].toString();
        r.SYUDR = v[cSYUDR].toString();
        r.SYUDRNM = v[cSYUDRNM].toString();
        r.TANDR1 = v[cTANDR1].toString();
        r.TANDR1NM = v[cTANDR1NM].toString();
        r.TANDR2 = v[cTANDR2].toString();
        r.TANDR2NM = v[cTANDR2NM].toString();
        r.TANDR3 = v[cTANDR3].toString();
        r.TANDR3NM = v[cTANDR3NM].toString();
        r.WDR = v[cWDR].toString();
        r.WDRNM = v[cWDRNM].toString();
        r.WFLG = v[cWFLG].toInt();
        r.WUSERID = v[cWUSERID].toString();
        r.WUSERNM = v[cWUSERNM].toString();
        r.WDTM = When(v[cWDTM]);
        r.SFLG = v[cSFLG].toInt();
        r.SUSERID = v[cSUSERID].toString();
        r.SUSERNM = v[cSUSERNM].toString();
        r.SDTM = When(v[cSDTM]);
        r.KFLG = v[cKFLG].toInt();
        r.KUSERID = v[cKUSERID].toString();
        r.KUSERNM = v[cKUSERNM].toString();
        r.KDTM = When(v[cKDTM]);
        r.VERDTE = When(v[cVERDTE]);
        rows << std::move(r);
    }
    return rows;
}

// The batch's summary numbers as an array literal for = ANY: numbers only,
// made here, never typed text.
QString NumberArray(const QVector<TrecCsv>& rows)
{
    QStringList n;
    for (const TrecCsv& r : rows)
        n << QString::number(r.KNO);
    // Several versions of a summary share one number. Rows 15/2, 15/1 and 12/1 give {15,12}.
    n.removeDuplicates();
    return u'{' + n.join(u',') + u'}';
}

// Number in the upper 32 bits, version in the lower: 5 and 2 give 5 × 4294967296 + 2 =
// 21474836482. The casts to unsigned keep a negative version from spilling its sign bits into the
// number's half.
quint64 Key(int kno, int verno) { return (quint64(quint32(kno)) << 32) | quint32(verno); }

// Diagnoses and procedures of a whole batch in one query each, instead of
// two round trips per summary; read in rowsets too.
void ReadLinks(QVector<TrecCsv>& rows)
{
    // Points into `rows`, so the vector must not grow, shrink or be reordered until both queries
    // have been read.
    QHash<quint64, TrecCsv*> byKey;
    for (TrecCsv& r : rows)
        byKey.insert(Key(r.KNO, r.VERNO), &r);
    const QString numbers = NumberArray(rows);
    using C = TListColumn;
    {
        // These names hide those of the enum Column within this block and follow the select list
        // just below. The block also ends them before the procedures declare their own cKNO and
        // cVERNO.
        enum { cKNO, cVERNO, cSNO, cSNO1, cSNO2, cADDDTE, cBKNO, cBYONM, cDISTKBN, cHJIKI, cTENKI, cBIKO, cICD };
        TKoruQuery q;
        q.AddListSelect({ListColumn("KNO", "TB.\"KNO\"", C::Int), ListColumn("VERNO", "TB.\"VERNO\"", C::Int),
            ListColumn("SNO", "TB.\"SNO\"", C::Int), ListColumn("SNO1", "TB.\"SNO1\"", C::Text),
            ListColumn("SNO2", "TB.\"SNO2\"", C::Text), ListColumn("ADDDTE", "KB.\"ADDDTE\"", C::DateTime),
            ListColumn("BKNO", "KB.\"BKNO\"", C::Text), ListColumn("BYONM", "KB.\"BYONM\"", C::Text),
            ListColumn("DISTKBN", "KB.\"DISTKBN\"", C::Int), ListColumn("HJIKI", "KB.\"HJIKI\"", C::Text),
            ListColumn("TENKI", "KB.\"TENKI\"", C::Int), ListColumn("BIKO", "KB.\"BIKO\"", C::Text),
            ListColumn("ICD102013", "NM.\"ICD102013\"", C::Text)});
        q.Add(S("FROM \"KORU\".\"D_TAIBYO\" TB"));
        q.Add(S("JOIN \"KORU\".\"D_TAIYOU\" T ON T.\"KNO\" = TB.\"KNO\" AND T.\"VERNO\" = TB.\"VERNO\""));
        // Deleted diagnoses drop out here, before the slots are filled, so they do not use up one
        // of the four places.
        q.Add(S("JOIN \"KORU\".\"D_KANBYO\" KB ON KB.\"ID\" = T.\"ID\" AND KB.\"BNO\" = TB.\"BNO\" AND KB.\"DELKBN\" = 0"));
        q.Add(S("LEFT JOIN \"KORU\".\"M_NMAIN\" NM ON NM.\"BKNO\" = KB.\"BKNO\""));
        q.Add(S("WHERE TB.\"KNO\" = ANY(CAST(:KNOS AS integer[]))"));
        // The order decides which diagnoses get a slot: the four lowest by the three number
        // columns.
        q.Add(S("ORDER BY TB.\"KNO\", TB.\"VERNO\", TB.\"SNO\", TB.\"SNO1\", TB.\"SNO2\""));
        q.ParamStr(S("KNOS"), numbers, numbers.size());
        q.Open();
        for (const QVector<QVariant>& v : q.FetchAll().rows) {
            // The query selects by number alone and so also returns versions that the filter left
            // out or that fall into another batch. Those are not in byKey and are skipped.
            TrecCsv* r = byKey.value(Key(v[cKNO].toInt(), v[cVERNO].toInt()));
            if (!r || r->aryBYO.size() >= SummaryCsv::kDiagnosisSlots)
                continue;
            TrecCsvByo b;
            b.SNO = v[cSNO].toInt();
            b.SNO1 = v[cSNO1].toString();
            b.SNO2 = v[cSNO2].toString();
            b.ADDDTE = Day(v[cADDDTE]);
            b.BKNO = v[cBKNO].toString();
            b.BYONM = v[cBYONM].toString();
            b.DISTKBN = v[cDISTKBN].toInt();
            b.HJIKI = v[cHJIKI].toString();
            b.TENKI = v[cTENKI].toInt();
            b.BIKO = v[cBIKO].toString();
            b.ICD102013 = v[cICD].toString();
            r->aryBYO << b;
        }
    }
    // Must match the select list below by position. The four names of the staff stand at the end
    // here, unlike in the CSV, where each follows its ID.
    enum { cKNO, cVERNO, cOPEDTE, cOPENM, cKCODE, cCOMM, cOPEDR1, cOPEDR2, cJYO1, cJYO2, cOPEDR1NM, cOPEDR2NM, cJYO1NM, cJYO2NM };
    TKoruQuery q;
    // The staff's names come from the joins JoinOperationStaff adds under
    // the aliases U1, U2, J1 and J2.
    q.AddListSelect({ListColumn("KNO", "P.\"KNO\"", C::Int), ListColumn("VERNO", "P.\"VERNO\"", C::Int),
        ListColumn("OPEDTE", "KO.\"OPEDTE\"", C::DateTime), ListColumn("OPENM", "KO.\"OPENM\"", C::Text),
        ListColumn("KCODE", "KO.\"KCODE\"", C::Text), ListColumn("COMM", "KO.\"COMM\"", C::Text),
        ListColumn("OPEDR1", "KO.\"OPEDR1\"", C::Text), ListColumn("OPEDR2", "KO.\"OPEDR2\"", C::Text),
        ListColumn("JYO1", "KO.\"JYO1\"", C::Text), ListColumn("JYO2", "KO.\"JYO2\"", C::Text),
        ListColumn("OPEDR1NM", "U1.\"USERNM\"", C::Text), ListColumn("OPEDR2NM", "U2.\"USERNM\"", C::Text),
        ListColumn("JYO1NM", "J1.\"USERNM\"", C::Text), ListColumn("JYO2NM", "J2.\"USERNM\"", C::Text)});
    q.Add(S("FROM \"KORU\".\"D_TAIOPE\" P"));
    q.Add(S("JOIN \"KORU\".\"D_TAIYOU\" T ON T.\"KNO\" = P.\"KNO\" AND T.\"VERNO\" = P.\"VERNO\""));
    q.Add(S("JOIN \"KORU\".\"D_KANOPE\" KO ON KO.\"ID\" = T.\"ID\" AND KO.\"ONO\" = P.\"ONO\" AND KO.\"DELKBN\" = 0"));
    JoinOperationStaff(q, S("KO"));
    // Both the link to the summary and the procedure itself, tested in the join above, must be
    // undeleted.
    q.Add(S("WHERE P.\"KNO\" = ANY(CAST(:KNOS AS integer[])) AND P.\"DELKBN\" = 0"));
    // Which two of more procedures are taken is fixed: the earliest.
    q.Add(S("ORDER BY P.\"KNO\", P.\"VERNO\", KO.\"OPEDTE\", P.\"ONO\""));
    q.ParamStr(S("KNOS"), numbers, numbers.size());
    q.Open();
    for (const QVector<QVariant>& v : q.FetchAll().rows) {
        TrecCsv* r = byKey.value(Key(v[cKNO].toInt(), v[cVERNO].toInt()));
        // Rows come sorted, so once both slots are taken the later procedures of that version are
        // passed over.
        if (!r || r->aryOPE.size() >= SummaryCsv::kProcedureSlots)
            continue;
        TrecCsvOpe o;
        o.OPEDTE = Day(v[cOPEDTE]);
        o.OPENM = v[cOPENM].toString();
        o.KCODE = v[cKCODE].toString();
        o.COMM = v[cCOMM].toString();
        o.OPEDR1 = v[cOPEDR1].toString();
        o.OPEDR1NM = v[cOPEDR1NM].toString();
        o.OPEDR2 = v[cOPEDR2].toString();
        o.OPEDR2NM = v[cOPEDR2NM].toString();
        o.JYO1 = v[cJYO1].toString();
        o.JYO1NM = v[cJYO1NM].toString();
        o.JYO2 = v[cJYO2].toString();
        o.JYO2NM = v[cJYO2NM].toString();
        r->aryOPE << o;
    }
}
}

namespace SummaryCsv {

// From 1 March 10:00 to 3 March 09:00 are 47 hours, so 1 day. One hour backwards gives 0, not -1.
int ElapsedDays(const QDateTime& from, const QDateTime& to)
{
    // Integer division cuts toward zero, as the day count must.
    return int(from.secsTo(to) / 86400);
}

// The conditions are shown from the filter as given, without asking the database. Names such as
// kaName and syudrName must therefore be filled in by the caller along with the codes.
QVector<QStringList> HeaderLines(const SummaryCsvFilter& f)
{
    QVector<QStringList> lines;
    lines << QStringList{CsvQuoted(S("退院サマリ情報CSV"))};
    lines << QStringList{CsvQuoted(S("患者ID")), f.id > 0 ? Bare(f.id) : CsvQuoted(kAll)};
    // The name counts only when its code is set; otherwise it is passed as empty and shown as 全て.
    // The two doctors below work the same way.
    lines << Named("診療科", f.kacd >= 0 ? f.kaName : QString());
    lines << Named("主治医", f.syudr.isEmpty() ? QString() : f.syudrName);
    lines << Named("担当医", f.tandr.isEmpty() ? QString() : f.tandrName);
    lines << Named("病名", Containing(f.byonm));
    lines << Named("ICD10", Containing(f.icd10));
    lines << Named("病名絞込", f.onlyMain ? S("主病名のみ対象") : QString());
    lines << QStringList{CsvQuoted(S("入院日")), Range(f.ndteFrom, f.ndteTo)};
    lines << QStringList{CsvQuoted(S("退院日")), Range(f.tdteFrom, f.tdteTo)};
    lines << QStringList{CsvQuoted(S("削除済/旧Version")), CsvQuoted(f.withDeleted ? S("対象") : S("除外"))};
    lines << QStringList{CsvQuoted(S("経過日数算出日付")), DateText(f.elapsedTo)};
    lines << QStringList{CsvQuoted(S("経過日数算出日")), DateText(f.elapsedTo)};
    QStringList columns;
    AddQuotedNames(columns, kColumns, int(std::size(kColumns)));
    // Repeats the blocks by the same constants that AddLine loops over, so a changed number of
    // slots reaches header and lines together.
    for (int i = 0; i < kDiagnosisSlots; ++i)
        AddQuotedNames(columns, kDiagnosisColumns, int(std::size(kDiagnosisColumns)));
    for (int i = 0; i < kProcedureSlots; ++i)
        AddQuotedNames(columns, kProcedureColumns, int(std::size(kProcedureColumns)));
    lines << columns;
    return lines;
}

QStringList Line(const TrecCsv& r, const QDate& elapsedTo)
{
    // Goes through AddLine, so a single line cannot differ from those written in bulk.
    TCsvLine line;
    AddLine(line, r, elapsedTo);
    return line.Fields();
}

// Adds the fields strictly in the order of kColumns, then the diagnosis and procedure blocks. The
// record must already have been through ReadLinks, or those blocks come out empty.
void AddLine(TCsvLine& out, const TrecCsv& r, const QDate& elapsedTo)
{
    const bool discharged = HasDischarge(r);
    out.Number(r.KNO).Number(r.VERNO);
    DateField(out, r.VERDTE);
    out.Quoted(r.ACTKBN == 0 ? QStringView(u"旧Version") : QStringView());
    out.Quoted(r.DELKBN != 0 ? QStringView(u"削除済") : QStringView());
    out.Number(r.KACD).Quoted(r.KANM).Number(r.ID).Quoted(r.KNJKANA).Quoted(r.KNJNM);
    DateField(out, r.NDTE);
    // A placeholder date from before 1900 must not appear as a discharge date, so the field is
    // left empty.
    if (discharged)
        DateField(out, r.TDTE);
    else
        out.Bare({});
    // Only 1 is 予定外; any other stored value reads as 定例.
    out.Quoted(r.NSYU == 1 ? QStringView(u"予定外") : QStringView(u"定例")).Number(r.NYUCNT);
    for (const QString* t : {&r.NYURIYU, &r.NYUBEFKEIKA, &r.NYUKEIKA, &r.TAIJOUHO, &r.TAIYAKU, &r.TAIHOU})
        Prepared(out, *t);
    for (const QString* v :
        {&r.SYUDR, &r.SYUDRNM, &r.TANDR1, &r.TANDR1NM, &r.TANDR2, &r.TANDR2NM, &r.TANDR3, &r.TANDR3NM, &r.WDR, &r.WDRNM})
        out.Quoted(*v);
    AddMark(out, r, r.WFLG, u"記載済", r.WUSERID, r.WUSERNM, r.WDTM);
    AddMark(out, r, r.SFLG, u"承認済", r.SUSERID, r.SUSERNM, r.SDTM);
    AddMark(out, r, r.KFLG, u"完成確認済", r.KUSERID, r.KUSERNM, r.KDTM);
    // Counts to midnight at the start of elapsedTo, not to its end. A discharge on 1 March at
    // 15:00 counted to 3 March makes 33 hours and so 1 day; one stored as 00:00 makes 2.
    if (discharged)
        out.Number(ElapsedDays(r.TDTE, QDateTime(elapsedTo, QTime(0, 0))));
    else
        out.Bare({});
    // Slots past the end of the list get a null pointer and are written as empty blocks. With one
    // diagnosis, three empty blocks of 11 fields follow it.
    for (int i = 0; i < kDiagnosisSlots; ++i)
        AddDiagnosis(out, i < r.aryBYO.size() ? &r.aryBYO[i] : nullptr);
    for (int i = 0; i < kProcedureSlots; ++i)
        AddProcedure(out, i < r.aryOPE.size() ? &r.aryOPE[i] : nullptr);
}

void Read(const SummaryCsvFilter& f, const std::function<bool(const QVector<TrecCsv>&)>& batch, int batchSize)
{
    // 0 stands for "from the top", which works because ReadBatch adds its continuation only for
    // numbers above 0.
    int lastKno = 0, lastVerno = 0;
    for (;;) {
        QVector<TrecCsv> rows = ReadBatch(f, lastKno, lastVerno, batchSize);
        if (rows.isEmpty())
            return;
        // Must come before the callback, which expects complete records.
        ReadLinks(rows);
        // A batch that is not full was the last, which saves a query. With 2000 summaries and
        // batches of 1000 the second is still full, so a third query runs, finds nothing and ends
        // the loop above.
        if (!batch(rows) || rows.size() < batchSize)
            return;
        // The rows are sorted downwards, so the last one holds the lowest number and version read
        // so far.
        lastKno = rows.last().KNO;
        lastVerno = rows.last().VERNO;
    }
}
}
