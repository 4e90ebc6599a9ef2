/*
 * Takes a patient's current row from the PAVO schema into the local patient master, and stores the
 * switch for this in M_SYSTEM. SyncLinkedPatient reads both current rows, stops when they agree,
 * and otherwise overwrites or inserts inside RunJoined. It goes by the session's pavoLink, not by
 * reading the stored flag itself.
 */
#include "PatientLink.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "PatientRecord.h"
#include "Session.h"
#include "TextLiteral.h"
#include "TransactionGuard.h"

bool ReadLinkedPatient(qint64 id, TPatient* patient)
{
    TKoruQuery q;
    q.Add(S("SELECT \"ID\", \"KANA\", \"NAME\", \"SEX\", \"BIRTH\", \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\","));
    q.Add(S(" \"FAX\", \"MAIL\", \"BIKO\""));
    q.Add(S("FROM \"PAVO\".\"M_KANJA\""));
    q.Add(S("WHERE \"ID\" = :ID AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamInt64(S("ID"), id);
    q.Open();
    if (q.Eof())
        return false;
    TPatient& p = *patient;
    // Clears what the query does not fill, such as keitai. When there is no row, the caller's
    // record is left untouched.
    p = TPatient();
    p.id = q.AsInt64(S("ID"));
    p.kana = q.AsString(S("KANA"));
    p.name = q.AsString(S("NAME"));
    p.sex = q.AsInteger(S("SEX"));
    p.birth = q.AsDate(S("BIRTH"));
    p.post = q.AsString(S("POSTCD"));
    p.adr1 = q.AsString(S("ADR1"));
    p.adr2 = q.AsString(S("ADR2"));
    p.tel = q.AsString(S("TEL"));
    p.fax = q.AsString(S("FAX"));
    p.mail = q.AsString(S("MAIL"));
    p.biko = q.AsString(S("BIKO"));
    return true;
}

void SyncLinkedPatient(qint64 id)
{
    if (!G().pavoLink || id == 0)
        return;
    try {
        TPatient source;
        if (!ReadLinkedPatient(id, &source))
            return;
        TPatient local;
        int rno = 0;
        const bool exists = ReadCurrentPatient(id, &local, &rno);
        // The source has no mobile number. Comparing it would make every patient with a local one
        // look changed.
        if (exists && SamePatient(source, local, false))
            return;
        const QString user = G().login.userId;
        RunJoined([&] {
            if (exists)
                OverwritePatientVersion(source, rno, user);
            else
                InsertPatientVersion(source, user);
        });
    } catch (const DbError&) {
        // The take-over is a courtesy: the local record stays as it was.
    }
}

void StorePatientLinkFlag(bool on)
{
    TKoruQuery q;
    q.Add(S("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\", \"NUM1\", \"STR1\")"));
    q.Add(S("VALUES (10, :NUM1, :STR1)"));
    // An existing row gets only its NUM1 changed; its STR1 stays as it is.
    q.Add(S("ON CONFLICT (\"CODE\") DO UPDATE SET \"NUM1\" = EXCLUDED.\"NUM1\""));
    q.ParamInt(S("NUM1"), on ? 1 : 0);
    q.ParamStr(S("STR1"), S("PAVO患者属性連携フラグ"), 255);
    q.ExecSQL();
}

bool ReadPatientLinkFlag()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"NUM1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 10"));
    q.Open();
    // A missing row counts as off, as does any value other than 1.
    return !q.Eof() && q.AsInteger(QStringLiteral("NUM1")) == 1;
}
