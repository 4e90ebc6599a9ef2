/*
 * Reads and writes the versions of a patient in KORU.M_KANJA, where RNO numbers the versions of
 * one ID, and ACTKBN 1 with DELKBN 0 marks the current one. A new version takes two steps in this
 * order: SupersedePatient, then InsertPatientVersion, which writes nothing while a current version
 * exists. The writing statements test the row's state in their own WHERE, so a count of 0 tells
 * the caller that the expected state was not there. bindPatient and PatientFromRow translate
 * between TPatient and the columns.
 */
#include "PatientRecord.h"
#include "KanaReading.h"
#include "KoruQuery.h"
#include "ListLoader.h"
#include "TextLiteral.h"
#include "TextTrim.h"

namespace {

// An optional text: empty travels as NULL.
void paramOptional(TKoruQuery& q, const QString& name, const QString& value, int size)
{
    if (value.isEmpty())
        q.ParamNull(name);
    else
        q.ParamStr(name, value, size);
}

// An invalid date is replaced by ZeroDate, so BIRTH always gets a date. The text fits the mask
// YYYY-MM-DD of both statements and its bound size of 10: 5 March 1950 becomes 1950-03-05.
QString birthText(const QDate& d) { return (d.isValid() ? d : TKoruQuery::ZeroDate()).toString(QStringLiteral("yyyy-MM-dd")); }

// The patient columns shared by the insert and the overwrite.
void bindPatient(TKoruQuery& q, const TPatient& p)
{
    // The kana is normalised on the way in because the patient search normalises what is typed
    // before comparing it with this column. KEITAI is not bound here, as the overwrite has no such
    // parameter.
    paramOptional(q, S("KNJKANA"), NormalKana(p.kana), 50);
    q.ParamStr(S("KNJNAME"), p.name, 50);
    q.ParamInt(S("SEX"), p.sex);
    q.ParamStr(S("BIRTH"), birthText(p.birth), 10);
    paramOptional(q, S("POSTCD"), p.post, 10);
    paramOptional(q, S("ADR1"), p.adr1, 100);
    paramOptional(q, S("ADR2"), p.adr2, 100);
    paramOptional(q, S("TEL"), p.tel, 20);
    paramOptional(q, S("FAX"), p.fax, 20);
    paramOptional(q, S("MAIL"), p.mail, 50);
    paramOptional(q, S("BIKO"), p.biko, 128);
}
}

TPatient TrimmedPatient(const TPatient& p)
{
    TPatient t = p;
    for (QString* s : {&t.name, &t.post, &t.adr1, &t.adr2, &t.tel, &t.keitai, &t.fax, &t.mail, &t.biko})
        *s = TrimTrailing(*s);
    // The kana is left out of the loop above because it goes through NormalKana instead.
    t.kana = NormalKana(t.kana);
    return t;
}

// The number itself is not compared, so the caller must pair the records. Texts are compared as
// they stand: a kana in another form, or a trailing blank, counts as a difference.
bool SamePatient(const TPatient& a, const TPatient& b, bool withKeitai)
{
    // QString compares a null text equal to an empty one.
    return a.kana == b.kana && a.name == b.name && a.sex == b.sex && a.birth == b.birth && a.post == b.post && a.adr1 == b.adr1
        && a.adr2 == b.adr2 && a.tel == b.tel && (!withKeitai || a.keitai == b.keitai) && a.fax == b.fax && a.mail == b.mail
        && a.biko == b.biko;
}

bool ReadCurrentPatient(qint64 id, TPatient* patient, int* rno)
{
    TKoruQuery q;
    q.Add(S("SELECT * FROM \"KORU\".\"M_KANJA\""));
    q.Add(S("WHERE \"ID\" = :ID AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamInt64(S("ID"), id);
    q.Open();
    if (q.Eof())
        return false;
    // Either output may be null when the caller does not need it; without a current row neither is
    // written.
    if (rno)
        *rno = q.AsInteger(S("RNO"));
    if (patient)
        *patient = PatientFromRow(q);
    return true;
}

TPatient PatientFromRow(const TKoruQuery& q)
{
    // The query must deliver these column names. PAVO's table calls two of them KANA and NAME, so
    // its rows cannot be read with this.
    TPatient p;
    p.id = q.AsInt64(S("ID"));
    p.kana = q.AsString(S("KNJKANA"));
    p.name = q.AsString(S("KNJNAME"));
    p.sex = q.AsInteger(S("SEX"));
    p.birth = q.AsDate(S("BIRTH"));
    p.post = q.AsString(S("POSTCD"));
    p.adr1 = q.AsString(S("ADR1"));
    p.adr2 = q.AsString(S("ADR2"));
    p.tel = q.AsString(S("TEL"));
    p.keitai = q.AsString(S("KEITAI"));
    p.fax = q.AsString(S("FAX"));
    p.mail = q.AsString(S("MAIL"));
    p.biko = q.AsString(S("BIKO"));
    return p;
}

int SupersedePatient(qint64 id, int rno, const QString& userId)
{
    TKoruQuery q;
    q.Add(S("UPDATE \"KORU\".\"M_KANJA\" SET \"ACTKBN\" = 0, \"UPDDTM\" = NOW(), \"UPDUSERID\" = :UPDUSERID"));
    // The test on RNO and ACTKBN guards against a change made since the caller read the row: if
    // version 3 has been superseded by then, nothing is updated and 0 is returned.
    q.Add(S("WHERE \"ID\" = :ID AND \"RNO\" = :RNO AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamStr(S("UPDUSERID"), userId, 24);
    q.ParamInt64(S("ID"), id);
    q.ParamInt(S("RNO"), rno);
    return q.ExecSQL();
}

int InsertPatientVersion(const TPatient& p, const QString& userId)
{
    TKoruQuery q;
    q.Add(S("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KNJKANA\", \"KNJNAME\", \"SEX\", \"BIRTH\","));
    q.Add(S(" \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\", \"KEITAI\", \"FAX\", \"MAIL\", \"BIKO\", \"DELKBN\","));
    q.Add(S(" \"INSUSERID\", \"INSDTM\")"));
    // A SELECT instead of VALUES, so that the WHERE below can hold the row back; the result is
    // then 0. The casts give the parameters their types.
    q.Add(S("SELECT CAST(:ID AS BIGINT),"));
    // Stored versions 1, 2 and a deleted 3 give 4; a number without any rows gives 1.
    q.Add(S(" (SELECT COALESCE(MAX(\"RNO\"), 0) + 1 FROM \"KORU\".\"M_KANJA\" WHERE \"ID\" = CAST(:ID AS BIGINT)),"));
    q.Add(S(" 1, CAST(:KNJKANA AS VARCHAR), CAST(:KNJNAME AS VARCHAR), CAST(:SEX AS INTEGER),"));
    q.Add(S(" TO_TIMESTAMP(:BIRTH, 'YYYY-MM-DD'), CAST(:POSTCD AS VARCHAR), CAST(:ADR1 AS VARCHAR),"));
    q.Add(S(" CAST(:ADR2 AS VARCHAR), CAST(:TEL AS VARCHAR), CAST(:KEITAI AS VARCHAR), CAST(:FAX AS VARCHAR),"));
    q.Add(S(" CAST(:MAIL AS VARCHAR), CAST(:BIKO AS VARCHAR), 0, CAST(:INSUSERID AS VARCHAR), NOW()"));
    // Two current versions of one number must never exist.
    q.Add(S("WHERE NOT EXISTS (SELECT 1 FROM \"KORU\".\"M_KANJA\""));
    // A deleted version does not block the insert, so a deleted number can be registered again.
    q.Add(S(" WHERE \"ID\" = CAST(:ID AS BIGINT) AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0)"));
    q.ParamInt64(S("ID"), p.id);
    bindPatient(q, p);
    paramOptional(q, S("KEITAI"), p.keitai, 20);
    q.ParamStr(S("INSUSERID"), userId, 24);
    return q.ExecSQL();
}

int MarkPatientDeleted(qint64 id, const QString& userId)
{
    TKoruQuery q;
    // The row stays in the table. Both flags change together, and its RNO still counts when the
    // next version is numbered.
    q.Add(S("UPDATE \"KORU\".\"M_KANJA\" SET \"DELKBN\" = 1, \"ACTKBN\" = 0, \"UPDDTM\" = NOW(),"));
    q.Add(S(" \"UPDUSERID\" = :UPDUSERID"));
    q.Add(S("WHERE \"ID\" = :ID AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamStr(S("UPDUSERID"), userId, 24);
    q.ParamInt64(S("ID"), id);
    return q.ExecSQL();
}

int OverwritePatientVersion(const TPatient& p, int rno, const QString& userId)
{
    TKoruQuery q;
    q.Add(S("UPDATE \"KORU\".\"M_KANJA\" SET \"KNJKANA\" = :KNJKANA, \"KNJNAME\" = :KNJNAME, \"SEX\" = :SEX,"));
    q.Add(S(" \"BIRTH\" = TO_TIMESTAMP(:BIRTH, 'YYYY-MM-DD'), \"POSTCD\" = :POSTCD, \"ADR1\" = :ADR1,"));
    // The version keeps its RNO and its INS columns, so the values replaced here leave no trace in
    // the history.
    q.Add(S(" \"ADR2\" = :ADR2, \"TEL\" = :TEL, \"KEITAI\" = NULL, \"FAX\" = :FAX, \"MAIL\" = :MAIL,"));
    q.Add(S(" \"BIKO\" = :BIKO, \"UPDUSERID\" = :UPDUSERID, \"UPDDTM\" = NOW()"));
    q.Add(S("WHERE \"ID\" = :ID AND \"RNO\" = :RNO AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    bindPatient(q, p);
    q.ParamStr(S("UPDUSERID"), userId, 24);
    q.ParamInt64(S("ID"), p.id);
    q.ParamInt(S("RNO"), rno);
    return q.ExecSQL();
}

bool PatientHasSummary(qint64 id)
{
    TKoruQuery q;
    q.Add(S("SELECT 1 AS \"FOUND\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"ID\" = :ID LIMIT 1"));
    q.ParamInt64(S("ID"), id);
    q.Open();
    return !q.Eof();
}

TRowSet ReadPatientHistory()
{
    TKoruQuery q;
    q.Add(S("SELECT \"KORU\".\"M_KANJA\".*,"));
    // There is no filter, so superseded versions are listed too. Their DELNM is empty like that of
    // the current one; only ACTKBN tells them apart.
    q.Add(S(" CAST(CASE WHEN \"DELKBN\" = 1 THEN '○' ELSE '' END AS VARCHAR(2)) AS \"DELNM\""));
    q.Add(S("FROM \"KORU\".\"M_KANJA\""));
    q.Add(S("ORDER BY \"ID\", \"RNO\""));
    return ListLoader::ReadAll(q);
}
