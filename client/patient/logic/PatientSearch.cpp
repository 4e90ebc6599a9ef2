/*
 * Builds the queries for the patient search and the patient export, both over current versions
 * only and sorted by number. Optional conditions are added only when filled in, each together with
 * its parameter, so that the text and the bound values always match. What the user types reaches
 * the statement as a parameter, never as part of its text. SearchPatients also runs its query,
 * while the export query is left to the caller to run.
 */
#include "PatientSearch.h"
#include "KanaReading.h"
#include "KoruQuery.h"
#include "LikePattern.h"
#include "ListLoader.h"
#include "TextLiteral.h"

void BuildPatientSearchQuery(TKoruQuery& q, const PatientSearchCondition& c)
{
    // A search by a common kana may list thousands of patients, read in
    // rowsets.
    using C = TListColumn;
    // ADR needs COALESCE because joining with NULL gives NULL: a patient without ADR2 would lose
    // ADR1 as well. A sex other than 0 or 1 gets an empty SEXNM.
    q.AddListSelect({
        {S("ID"), S("\"ID\""), C::Int64},
        {S("KNJKANA"), S("\"KNJKANA\""), C::Text},
        {S("KNJNAME"), S("\"KNJNAME\""), C::Text},
        {S("SEX"), S("\"SEX\""), C::Int},
        {S("POSTCD"), S("\"POSTCD\""), C::Text},
        {S("ADR"), S("COALESCE(\"ADR1\", '') || COALESCE(\"ADR2\", '')"), C::Text},
        {S("SEXNM"), S("CASE \"SEX\" WHEN 0 THEN '男性' WHEN 1 THEN '女性' ELSE '' END"), C::Text},
        {S("TEL"), S("\"TEL\""), C::Text},
        {S("BIRTH"), S("\"BIRTH\""), C::DateTime},
        {S("KEITAI"), S("\"KEITAI\""), C::Text},
    });
    q.Add(S("FROM \"KORU\".\"M_KANJA\""));
    q.Add(S("WHERE \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    // Typed as hiragana, katakana or half-width katakana: the stored form.
    const QString kana = NormalKana(c.kana);
    // Trimmed first, so that a field holding only blanks adds no condition.
    const QString tel = c.tel.trimmed();
    const QString adr = c.adr.trimmed();
    if (!kana.isEmpty()) {
        q.Add(S(" AND \"KNJKANA\" LIKE :KNJKANA"));
        q.ParamStr(S("KNJKANA"), LikeContains(kana), LikePatternSize(50));
    }
    if (!tel.isEmpty()) {
        // The brackets are needed: AND binds tighter than OR, and without them a match on one
        // number would also bring in superseded and deleted versions.
        q.Add(S(" AND (\"KEITAI\" LIKE :TEL OR \"TEL\" LIKE :TEL)"));
        q.ParamStr(S("TEL"), LikeContains(tel), LikePatternSize(20));
    }
    if (!adr.isEmpty()) {
        q.Add(S(" AND \"ADR1\" LIKE :ADR"));
        q.ParamStr(S("ADR"), LikeContains(adr), LikePatternSize(100));
    }
    if (c.useBirth) {
        // Equality works because births are stored from a date alone, as midnight.
        q.Add(S(" AND \"BIRTH\" = TO_TIMESTAMP(:BIRTH, 'YYYYMMDD')"));
        q.ParamDate(S("BIRTH"), c.birth);
    }
    // 0 is a real choice, male, so only a negative value means either sex.
    if (c.sex >= 0) {
        q.Add(S(" AND \"SEX\" = :SEX"));
        q.ParamInt(S("SEX"), c.sex);
    }
    q.Add(S("ORDER BY \"ID\""));
}

TRowSet SearchPatients(const PatientSearchCondition& c)
{
    TKoruQuery q;
    BuildPatientSearchQuery(q, c);
    return ListLoader::ReadAll(q);
}

void BuildPatientExportQuery(TKoruQuery& q, const PatientExportCondition& c)
{
    q.Add(S("SELECT \"ID\", \"KNJKANA\", \"KNJNAME\", \"SEX\", \"BIRTH\", \"POSTCD\", \"ADR1\", \"ADR2\","));
    q.Add(S(" \"TEL\", \"KEITAI\", \"FAX\", \"MAIL\", \"BIKO\""));
    q.Add(S("FROM \"KORU\".\"M_KANJA\""));
    q.Add(S("WHERE \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    // Both ranges always apply and include their ends, so the caller must fill all four bounds; a
    // start above its end finds nobody.
    q.Add(S(" AND \"ID\" BETWEEN :IDFR AND :IDTO"));
    q.Add(S(" AND \"BIRTH\" BETWEEN TO_TIMESTAMP(:BIRTHFR, 'YYYYMMDD') AND TO_TIMESTAMP(:BIRTHTO, 'YYYYMMDD')"));
    q.ParamInt64(S("IDFR"), c.idFrom);
    q.ParamInt64(S("IDTO"), c.idTo);
    q.ParamDate(S("BIRTHFR"), c.birthFrom);
    q.ParamDate(S("BIRTHTO"), c.birthTo);
    if (c.sex >= 0) {
        q.Add(S(" AND \"SEX\" = :SEX"));
        q.ParamInt(S("SEX"), c.sex);
    }
    const QString post = c.post.trimmed();
    const QString adr = c.adr.trimmed();
    if (!post.isEmpty()) {
        // Matched from the start: 123 finds 123-4567 but not 900-0123.
        q.Add(S(" AND \"POSTCD\" LIKE :POSTCD"));
        q.ParamStr(S("POSTCD"), LikeBeginsWith(post), LikePatternSize(10));
    }
    if (!adr.isEmpty()) {
        // The parts are joined before matching, so a text that runs from the end of ADR1 into ADR2
        // is found too.
        q.Add(S(" AND COALESCE(\"ADR1\", '') || COALESCE(\"ADR2\", '') LIKE :ADR"));
        q.ParamStr(S("ADR"), LikeContains(adr), LikePatternSize(100));
    }
    q.Add(S("ORDER BY \"ID\""));
}
