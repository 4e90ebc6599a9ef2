/*
 * Moves clinical records between the database and their structs: single versions for editing,
 * current rows for the checks, and list rows whose names and display texts are worked out in SQL.
 * The FromRow functions fill a struct, the Unchanged functions compare a stored one with what a
 * window shows, and the Insert functions write a version under a key chosen beforehand. Inserts
 * and SupersedeAllergies open no transaction themselves and fit the steps of
 * RecordHistory::SaveVersion, which puts one around them. Contents are never updated in place; the
 * one UPDATE here sets the deletion mark with its time and user.
 */
#include "RecordStore.h"
#include "CommonU.h"
#include "ListLoader.h"
#include "Onset.h"
#include "Session.h"
#include "TextTrim.h"

namespace {
// A stamp as text the list shows with its time: yyyy/mm/dd hh:nn:ss.
QString Stamp(const QString& column, const QString& alias)
{
    // The column is SQL text and not a bound value, so it must come from the code. The result is a
    // string, even where the alias repeats the name of the timestamp column.
    return QStringLiteral("TO_CHAR(%1, 'YYYY/MM/DD HH24:MI:SS') AS \"%2\"").arg(column, alias);
}

// The names of the writing and the removing user, joined on the alias `t`.
QString UserNames() { return QStringLiteral("UI.\"USERNM\" AS \"INSUNM\", UD.\"USERNM\" AS \"DELUNM\""); }

QString UserJoins(const QString& t)
{
    // The aliases UI and UD are the ones UserNames selects from, so the two belong in the same
    // statement. Both joins are LEFT because the inserts set no DELUSERID: a current row has no
    // removing user and would otherwise vanish from the list.
    return QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" UI ON UI.\"USERID\" = %1.\"INSUSERID\"\n"
                          "LEFT JOIN \"KORU\".\"M_USER\" UD ON UD.\"USERID\" = %1.\"DELUSERID\"")
        .arg(t);
}

// Both stamps of a list row on the alias `t`.
QString Stamps(const QString& t)
{
    // For alias A the first part becomes TO_CHAR(A."INSDTM", 'YYYY/MM/DD HH24:MI:SS') AS "INSDTM".
    // The alias goes into the column name first, and Stamp then wraps the finished name.
    return QStringLiteral("%1, %2").arg(Stamp(QStringLiteral("%1.\"INSDTM\"").arg(t), QStringLiteral("INSDTM")),
        Stamp(QStringLiteral("%1.\"DELDTM\"").arg(t), QStringLiteral("DELDTM")));
}

// Ends a list statement on the alias `t` (the user joins, the patient, the
// current rows unless `all`, the order) and reads it.
TRowSet ReadList(TKoruQuery& q, const QString& t, qint64 id, bool all, const QString& order)
{
    // The caller's statement must stop after its FROM clause and its own joins, because more joins
    // and then the WHERE are appended here.
    q.Add(UserJoins(t));
    q.Add(QStringLiteral("WHERE %1.\"ID\" = :ID").arg(t));
    // With `all` the superseded and deleted rows come along, which is what a history view needs.
    if (!all)
        q.Add(QStringLiteral("AND %1.\"DELKBN\" = 0").arg(t));
    q.Add(QStringLiteral("ORDER BY %1").arg(order));
    q.ParamInt64(QStringLiteral("ID"), id);
    return ListLoader::ReadAll(q);
}

AllergyRecord AllergyFromRow(const TKoruQuery& q)
{
    AllergyRecord r;
    r.hkbn = q.AsInteger(QStringLiteral("HKBN"));
    r.adddte = q.AsDate(QStringLiteral("ADDDTE"));
    r.allehin = q.AsString(QStringLiteral("ALLEHIN"));
    r.hannou = q.AsString(QStringLiteral("HANNOU"));
    r.hjiki = q.AsString(QStringLiteral("HJIKI"));
    // Just the value 1 counts as confirmed; any other number reads as not confirmed.
    r.kafamy = q.AsInteger(QStringLiteral("KAFAMY")) == 1;
    r.kahosp = q.AsInteger(QStringLiteral("KAHOSP")) == 1;
    r.comm = q.AsString(QStringLiteral("COMM"));
    return r;
}

DiseaseRecord DiseaseFromRow(const TKoruQuery& q)
{
    DiseaseRecord r;
    r.adddte = q.AsDate(QStringLiteral("ADDDTE"));
    r.bkno = q.AsString(QStringLiteral("BKNO"));
    // `free` has no column of its own. It follows from a blank master number, which is what
    // InsertDisease stores for a freely typed name, so the flag survives a save and a new read.
    r.free = r.bkno.trimmed().isEmpty();
    r.dist = q.AsInteger(QStringLiteral("DISTKBN")) == 1;
    r.byonm = q.AsString(QStringLiteral("BYONM"));
    r.hjiki = q.AsString(QStringLiteral("HJIKI"));
    r.enddte = q.AsDate(QStringLiteral("ENDDTE"));
    r.tenki = q.AsInteger(QStringLiteral("TENKI"));
    r.biko = q.AsString(QStringLiteral("BIKO"));
    // The ICD-10 code is not set here, since it comes from the master; ReadCurrentDisease adds it
    // from its join.
    return r;
}

OperationRecord OperationFromRow(const TKoruQuery& q)
{
    OperationRecord r;
    r.opedte = q.AsDate(QStringLiteral("OPEDTE"));
    r.openm = q.AsString(QStringLiteral("OPENM"));
    r.kcode = q.AsString(QStringLiteral("KCODE"));
    // The positions carry meaning: both surgeons, then both assistants. InsertOperation writes
    // them back by the same positions, and the operation check takes entry 0 as the first surgeon.
    r.doctors = {q.AsString(QStringLiteral("OPEDR1")), q.AsString(QStringLiteral("OPEDR2")), q.AsString(QStringLiteral("JYO1")),
        q.AsString(QStringLiteral("JYO2"))};
    r.comm = q.AsString(QStringLiteral("COMM"));
    return r;
}

// Version `rno` of the operation, or without it the current one.
std::optional<OperationRecord> ReadOperationRow(qint64 id, int ono, std::optional<int> rno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"OPEDTE\", \"OPENM\", \"KCODE\", \"OPEDR1\", \"OPEDR2\", \"JYO1\", \"JYO2\", \"COMM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANOPE\""));
    // The two forms differ in what they find: by RNO a superseded or deleted version is returned
    // as well, while the other form gives nothing once the operation has been deleted.
    if (rno)
        q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"ONO\" = :ONO AND \"RNO\" = :RNO"));
    else
        q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"ONO\" = :ONO AND \"DELKBN\" = 0"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("ONO"), ono);
    // :RNO is bound only when the statement chosen above contains it.
    if (rno)
        q.ParamInt(QStringLiteral("RNO"), *rno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return OperationFromRow(q);
}
}

bool AllergyUnchanged(const AllergyRecord& shown, const AllergyRecord& stored)
{
    if (shown.hkbn != stored.hkbn || shown.adddte != stored.adddte || shown.allehin != stored.allehin
        || shown.hannou != stored.hannou)
        return false;
    // For a kind without a description InsertAllergy stores the remaining fields empty or 0.
    // Comparing them would report a change for leftovers in hidden inputs that are not saved.
    if (!Allergy::Describes(shown.hkbn))
        return true;
    return shown.hjiki == stored.hjiki && shown.kafamy == stored.kafamy && shown.kahosp == stored.kahosp
        && shown.comm == stored.comm;
}

// Tells whether saving the shown disease would add nothing new. The ICD-10 code is left out,
// because it belongs to the master and ReadDisease does not fill it.
bool DiseaseUnchanged(const DiseaseRecord& shown, const DiseaseRecord& stored)
{
    const QString bkno = shown.bkno.trimmed();
    if (shown.free) {
        // A leftover master number under a freely typed name counts as a change even when the name
        // is the same: InsertDisease would drop the number, so the stored row would differ.
        if (shown.byonm != stored.byonm || !bkno.isEmpty())
            return false;
    } else if (shown.byonm != stored.byonm || bkno.isEmpty() || bkno != stored.bkno) {
        // A name from the master needs a number, and it must be the stored one. Two master entries
        // with the same name but different numbers are therefore told apart.
        return false;
    }
    if (shown.dist != stored.dist)
        return false;
    if (shown.adddte != stored.adddte)
        return false;
    if (shown.hjiki != stored.hjiki)
        return false;
    // Two empty end dates count as equal however each is represented, for the window may hold a
    // null date where the table holds the zero date. A filled one must match exactly.
    if (!IsEmptyDate(shown.enddte) ? shown.enddte != stored.enddte : !IsEmptyDate(stored.enddte))
        return false;
    if (shown.tenki != stored.tenki)
        return false;
    return shown.biko == stored.biko;
}

bool OperationUnchanged(const OperationRecord& shown, const OperationRecord& stored)
{
    // The doctors are compared as a whole list, order and length included. Stored records have
    // four entries, so the window must supply four as well, empty ones included, or the operation
    // looks changed.
    return shown.opedte == stored.opedte && shown.kcode == stored.kcode && shown.openm == stored.openm
        && shown.doctors == stored.doctors && shown.comm == stored.comm;
}

namespace RecordStore {

std::optional<AllergyRecord> ReadAllergy(qint64 id, int rno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"HKBN\", \"ADDDTE\", \"ALLEHIN\", \"HANNOU\", \"HJIKI\", \"KAFAMY\", \"KAHOSP\", \"COMM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_ALLERGY\""));
    // DELKBN is not tested, so a version that another workstation has superseded can still be
    // compared with the window.
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"RNO\" = :RNO"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), rno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return AllergyFromRow(q);
}

QVector<Allergy::Row> CurrentAllergies(qint64 id)
{
    QVector<Allergy::Row> rows;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"RNO\", \"HKBN\", \"ADDDTE\", \"ALLEHIN\" FROM \"KORU\".\"M_ALLERGY\""));
    // The order by RNO matters to CheckNoAllergy, which takes the date of the last matching row.
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"DELKBN\" = 0 ORDER BY \"RNO\""));
    q.ParamInt64(QStringLiteral("ID"), id);
    for (q.Open(); !q.Eof(); q.Next())
        rows.append({q.AsInteger(QStringLiteral("RNO")), q.AsInteger(QStringLiteral("HKBN")), q.AsDate(QStringLiteral("ADDDTE")),
            q.AsString(QStringLiteral("ALLEHIN"))});
    return rows;
}

// Marks the other rows that a new finding makes obsolete. In SaveVersion this follows the marking
// of the opened row, which the DELKBN condition then skips, so its stamp is not written twice. No
// count is returned, as finding nothing to replace is normal.
void SupersedeAllergies(qint64 id, int hkbn)
{
    TKoruQuery q;
    q.Add(QStringLiteral("UPDATE \"KORU\".\"M_ALLERGY\" SET"));
    q.Add(QStringLiteral(" \"DELKBN\" = 1, \"DELDTM\" = DATE_TRUNC('second', NOW()), \"DELUSERID\" = :USERID"));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"DELKBN\" = 0"));
    // "なし" replaces every current row; the others replace a "なし" finding.
    if (Allergy::Describes(hkbn))
        q.Add(QStringLiteral("AND \"HKBN\" = 0"));
    q.ParamStr(QStringLiteral("USERID"), G().login.userId, 24);
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ExecSQL();
}

void InsertAllergy(qint64 id, const RecordKey& key, const AllergyRecord& r)
{
    // Decides for all the descriptive fields below whether the shown value or an empty one is
    // stored; AllergyUnchanged must make the same distinction.
    const bool described = Allergy::Describes(r.hkbn);
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\", \"RNO\", \"HKBN\", \"ADDDTE\", \"ALLEHIN\", \"HANNOU\","));
    q.Add(QStringLiteral(" \"HJIKI\", \"KAFAMY\", \"KAHOSP\", \"COMM\", \"DELKBN\", \"INSDTM\", \"INSUSERID\")"));
    // TO_TIMESTAMP reads the date parameter as eight digits, 20240305 for 5 March 2024, which
    // leaves the time at midnight.
    q.Add(QStringLiteral("VALUES (:ID, :RNO, :HKBN, TO_TIMESTAMP(:ADDDTE, 'YYYYMMDD'), :ALLEHIN, :HANNOU,"));
    q.Add(QStringLiteral(" :HJIKI, :KAFAMY, :KAHOSP, :COMM, 0, DATE_TRUNC('second', NOW()), :INSUSERID)"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    q.ParamInt(QStringLiteral("HKBN"), r.hkbn);
    q.ParamDate(QStringLiteral("ADDDTE"), r.adddte);
    // The last argument is the longest text the parameter takes. A longer one raises DbError,
    // which rolls back the surrounding save.
    q.ParamStr(QStringLiteral("ALLEHIN"), described ? TrimLeading(r.allehin) : QString(), 64);
    q.ParamStr(QStringLiteral("HANNOU"), described ? TrimLeading(r.hannou) : QString(), 64);
    q.ParamStr(QStringLiteral("HJIKI"), described ? r.hjiki : QString(), 8);
    // A "なし" finding has no substance to confirm or comment on: whatever the
    // hidden group still holds from an earlier choice is not stored with it.
    q.ParamInt(QStringLiteral("KAFAMY"), described && r.kafamy ? 1 : 0);
    q.ParamInt(QStringLiteral("KAHOSP"), described && r.kahosp ? 1 : 0);
    q.ParamStr(QStringLiteral("COMM"), described ? TrimLeading(r.comm) : QString(), 100);
    q.ParamStr(QStringLiteral("INSUSERID"), G().login.userId, 24);
    q.ExecSQL();
}

std::optional<DeviceRecord> ReadDevice(qint64 id, int rno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ADDDTE\", \"DEVICE\", \"COMM\" FROM \"KORU\".\"M_DEVICE\""));
    // Like the other reads by RNO, this finds superseded and deleted versions too.
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"RNO\" = :RNO"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), rno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    // Filled by position: date, device, comment. Reordering the members of DeviceRecord without
    // this line would mix up the two texts or fail to compile.
    return DeviceRecord{
        q.AsDate(QStringLiteral("ADDDTE")), q.AsString(QStringLiteral("DEVICE")), q.AsString(QStringLiteral("COMM"))};
}

void InsertDevice(qint64 id, const RecordKey& key, const DeviceRecord& r)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\", \"RNO\", \"ADDDTE\", \"DEVICE\", \"COMM\", \"DELKBN\","));
    q.Add(QStringLiteral(" \"INSDTM\", \"INSUSERID\")"));
    q.Add(QStringLiteral("VALUES (:ID, :RNO, TO_TIMESTAMP(:ADDDTE, 'YYYYMMDD'), :DEVICE, :COMM, 0,"));
    q.Add(QStringLiteral(" DATE_TRUNC('second', NOW()), :INSUSERID)"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    q.ParamDate(QStringLiteral("ADDDTE"), r.adddte);
    // Leading blanks are dropped before the length limit applies, so they do not use up any of the
    // 100 characters.
    q.ParamStr(QStringLiteral("DEVICE"), TrimLeading(r.device), 100);
    q.ParamStr(QStringLiteral("COMM"), TrimLeading(r.comm), 100);
    q.ParamStr(QStringLiteral("INSUSERID"), G().login.userId, 24);
    q.ExecSQL();
}

std::optional<DiseaseRecord> ReadCurrentDisease(qint64 id, int bno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT K.\"ADDDTE\", K.\"BKNO\", K.\"DISTKBN\", K.\"BYONM\", K.\"HJIKI\", K.\"ENDDTE\","));
    q.Add(QStringLiteral(" K.\"TENKI\", K.\"BIKO\", N.\"ICD102013\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANBYO\" K"));
    // LEFT JOIN, so that a disease with a freely typed name is still found although it has no
    // master entry.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_NMAIN\" N ON N.\"BKNO\" = K.\"BKNO\""));
    // No RNO is needed, because the save marks the old version before it inserts the next and so
    // leaves one current row per disease. The first row read is taken.
    q.Add(QStringLiteral("WHERE K.\"ID\" = :ID AND K.\"BNO\" = :BNO AND K.\"DELKBN\" = 0"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("BNO"), bno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    DiseaseRecord r = DiseaseFromRow(q);
    r.icd10 = q.AsString(QStringLiteral("ICD102013"));
    return r;
}

// Reads one version by its full key, current or not. `icd10` keeps its default, as the master is
// not joined.
std::optional<DiseaseRecord> ReadDisease(qint64 id, int bno, int rno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ADDDTE\", \"BKNO\", \"DISTKBN\", \"BYONM\", \"HJIKI\", \"ENDDTE\", \"TENKI\", \"BIKO\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANBYO\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"BNO\" = :BNO AND \"RNO\" = :RNO"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("BNO"), bno);
    q.ParamInt(QStringLiteral("RNO"), rno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return DiseaseFromRow(q);
}

// Looks for a summary of this patient that lists the disease and whose row is undeleted, active
// and has KFLG 1. RecordChecks asks before changing such a disease.
bool DiseaseInCompletedSummary(qint64 id, int bno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT B.\"KNO\" FROM \"KORU\".\"D_TAIBYO\" B"));
    q.Add(QStringLiteral("WHERE B.\"BNO\" = :BNO AND EXISTS (SELECT 1 FROM \"KORU\".\"D_TAIYOU\" T"));
    // The patient must be tested here: disease numbers start at 1 for each patient, so BNO 3 by
    // itself would also match the summaries of others.
    q.Add(QStringLiteral(" WHERE T.\"KNO\" = B.\"KNO\" AND T.\"ID\" = :ID"));
    q.Add(QStringLiteral(" AND T.\"DELKBN\" = 0 AND T.\"ACTKBN\" = 1 AND T.\"KFLG\" = 1)"));
    q.ParamInt(QStringLiteral("BNO"), bno);
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    return !q.Eof();
}

// Returns the lowest KNO among the patient's summaries that list the disease, or 0 when there is
// none. Unlike DiseaseInCompletedSummary it ignores completion, activity and deletion, so a draft
// or deleted summary counts too.
int SummaryNamingDisease(qint64 id, int bno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT B.\"KNO\" FROM \"KORU\".\"D_TAIBYO\" B"));
    q.Add(QStringLiteral("WHERE B.\"BNO\" = :BNO"));
    q.Add(QStringLiteral(" AND B.\"KNO\" IN (SELECT T.\"KNO\" FROM \"KORU\".\"D_TAIYOU\" T WHERE T.\"ID\" = :ID)"));
    q.Add(QStringLiteral("ORDER BY B.\"KNO\""));
    q.ParamInt(QStringLiteral("BNO"), bno);
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    return q.Eof() ? 0 : q.AsInteger(QStringLiteral("KNO"));
}

void InsertDisease(qint64 id, const RecordKey& key, const DiseaseRecord& r)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\", \"BNO\", \"RNO\", \"ADDDTE\", \"BKNO\", \"DISTKBN\","));
    q.Add(QStringLiteral(" \"BYONM\", \"HJIKI\", \"ENDDTE\", \"TENKI\", \"BIKO\", \"DELKBN\", \"INSDTM\", \"INSUSERID\")"));
    q.Add(QStringLiteral("VALUES (:ID, :BNO, :RNO, TO_TIMESTAMP(:ADDDTE, 'YYYYMMDD'), :BKNO, :DISTKBN,"));
    q.Add(QStringLiteral(" :BYONM, :HJIKI, TO_TIMESTAMP(:ENDDTE, 'YYYYMMDD'), :TENKI, :BIKO, 0,"));
    q.Add(QStringLiteral(" DATE_TRUNC('second', NOW()), :INSUSERID)"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("BNO"), key.number);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    q.ParamDate(QStringLiteral("ADDDTE"), r.adddte);
    // A name typed freely has no master entry, even when it was typed over a
    // name taken from the master: the old number would print the old code.
    q.ParamStr(QStringLiteral("BKNO"), r.free ? QString() : r.bkno.trimmed(), 8);
    q.ParamInt(QStringLiteral("DISTKBN"), r.dist ? 1 : 0);
    q.ParamStr(QStringLiteral("BYONM"), TrimLeading(r.byonm), 200);
    q.ParamStr(QStringLiteral("HJIKI"), r.hjiki, 8);
    // A missing end date is stored as the zero date and not as an invalid one, since the statement
    // converts the parameter with TO_TIMESTAMP. DiseaseUnchanged allows for this by comparing
    // empty dates as equal.
    q.ParamDate(QStringLiteral("ENDDTE"), IsEmptyDate(r.enddte) ? TKoruQuery::ZeroDate() : r.enddte);
    q.ParamInt(QStringLiteral("TENKI"), r.tenki);
    q.ParamStr(QStringLiteral("BIKO"), TrimLeading(r.biko), 100);
    q.ParamStr(QStringLiteral("INSUSERID"), G().login.userId, 24);
    q.ExecSQL();
}

std::optional<OperationRecord> ReadCurrentOperation(qint64 id, int ono) { return ReadOperationRow(id, ono, std::nullopt); }

std::optional<OperationRecord> ReadOperation(qint64 id, int ono, int rno) { return ReadOperationRow(id, ono, rno); }

// Inserts one version of an operation. The caller supplies the comment limit; with
// RecordChecks::kCommentSize a comment that passed the check also fits the parameter.
void InsertOperation(qint64 id, const RecordKey& key, const OperationRecord& r, int commentSize)
{
    // Must keep the order in which OperationFromRow fills `doctors`; swapping two names would
    // exchange the people at the next save. The names serve as parameter names and so must match
    // the placeholders too.
    static const char* const kDoctorColumns[] = {"OPEDR1", "OPEDR2", "JYO1", "JYO2"};
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\", \"ONO\", \"RNO\", \"OPEDTE\", \"OPENM\", \"KCODE\","));
    q.Add(QStringLiteral(" \"OPEDR1\", \"OPEDR2\", \"JYO1\", \"JYO2\", \"COMM\", \"DELKBN\", \"INSDTM\", \"INSUSERID\")"));
    q.Add(QStringLiteral("VALUES (:ID, :ONO, :RNO, TO_TIMESTAMP(:OPEDTE, 'YYYYMMDD'), :OPENM, :KCODE,"));
    q.Add(QStringLiteral(" :OPEDR1, :OPEDR2, :JYO1, :JYO2, :COMM, 0, DATE_TRUNC('second', NOW()), :INSUSERID)"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("ONO"), key.number);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    q.ParamDate(QStringLiteral("OPEDTE"), r.opedte);
    q.ParamStr(QStringLiteral("OPENM"), TrimLeading(r.openm), 200);
    q.ParamStr(QStringLiteral("KCODE"), r.kcode.trimmed(), 12);
    for (int i = 0; i < 4; ++i)
        q.ParamStr(QLatin1String(kDoctorColumns[i]), r.doctors.value(i), 24);
    q.ParamStr(QStringLiteral("COMM"), TrimLeading(r.comm), commentSize);
    q.ParamStr(QStringLiteral("INSUSERID"), G().login.userId, 24);
    q.ExecSQL();
}

TRowSet DoctorsOn(const QDate& date)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERNM\" FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"JTYP\" = 0"));
    // Both limits are compared as YYYYMMDD text, where text order equals date order. The period
    // includes its last day: with an end of 20250331 the user is offered on 31 March 2025 and no
    // longer on 20250401. A NULL limit leaves the user out.
    q.Add(QStringLiteral("AND :OPEDTE BETWEEN TO_CHAR(\"YSTRDTE\", 'YYYYMMDD') AND TO_CHAR(\"YENDDTE\", 'YYYYMMDD')"));
    q.Add(QStringLiteral("ORDER BY \"USERID\""));
    q.ParamStr(QStringLiteral("OPEDTE"), date.toString(QStringLiteral("yyyyMMdd")), 8);
    return ListLoader::ReadAll(q);
}

// Lists the allergies for display, current ones or the whole history. The codes are selected next
// to their display texts, so the caller can show one and work with the other.
TRowSet AllergyList(qint64 id, bool all)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT A.\"ID\", A.\"RNO\", A.\"HKBN\", A.\"ADDDTE\", A.\"ALLEHIN\", A.\"HANNOU\", A.\"HJIKI\","));
    q.Add(QStringLiteral(" A.\"KAFAMY\", A.\"KAHOSP\", A.\"COMM\", A.\"DELKBN\", A.\"INSUSERID\", A.\"DELUSERID\","));
    q.Add(QStringLiteral(" %1,").arg(Stamps(QStringLiteral("A"))));
    q.Add(QStringLiteral(" %1,").arg(UserNames()));
    // A kind outside 0 to 2 gives an empty text and not NULL, so the row still appears.
    q.Add(QStringLiteral(" CASE A.\"HKBN\" WHEN 0 THEN 'なし' WHEN 1 THEN 'あり' WHEN 2 THEN '不詳' ELSE '' END AS \"HKBNNM\","));
    q.Add(QStringLiteral(" %1 AS \"HJIKINM\",").arg(Onset::TextSql(QStringLiteral("A.\"HJIKI\""))));
    q.Add(QStringLiteral(" CASE WHEN A.\"KAFAMY\" = 1 THEN '〇' ELSE '' END AS \"KAFAMYMK\","));
    q.Add(QStringLiteral(" CASE WHEN A.\"KAHOSP\" = 1 THEN '〇' ELSE '' END AS \"KAHOSPMK\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_ALLERGY\" A"));
    return ReadList(q, QStringLiteral("A"), id, all, QStringLiteral("A.\"RNO\""));
}

TRowSet DeviceList(qint64 id, bool all)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT D.\"ID\", D.\"RNO\", D.\"ADDDTE\", D.\"DEVICE\", D.\"COMM\", D.\"DELKBN\","));
    q.Add(QStringLiteral(" D.\"INSUSERID\", D.\"DELUSERID\", %1,").arg(Stamps(QStringLiteral("D"))));
    q.Add(QStringLiteral(" %1").arg(UserNames()));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_DEVICE\" D"));
    // RNO order puts the versions in the sequence in which they were numbered.
    return ReadList(q, QStringLiteral("D"), id, all, QStringLiteral("D.\"RNO\""));
}

TRowSet DiseaseList(qint64 id, bool all)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT K.\"ID\", K.\"BNO\", K.\"RNO\", K.\"ADDDTE\", K.\"BKNO\", K.\"DISTKBN\", K.\"BYONM\","));
    q.Add(QStringLiteral(" K.\"HJIKI\", K.\"ENDDTE\", K.\"TENKI\", K.\"BIKO\", K.\"DELKBN\", K.\"BYOCD\","));
    q.Add(QStringLiteral(" K.\"INSUSERID\", K.\"DELUSERID\", N.\"ICD102013\","));
    q.Add(QStringLiteral(" %1,").arg(Stamps(QStringLiteral("K"))));
    // Gives the row the same key text as RecordHistory::SKey, so a row can be found again by
    // number and RNO: disease 12, version 3 is 000120003.
    q.Add(
        QStringLiteral(" %1 AS \"SKEY\",").arg(RecordHistory::SKeySql(QStringLiteral("K.\"BNO\""), QStringLiteral("K.\"RNO\""))));
    q.Add(QStringLiteral(" %1,").arg(UserNames()));
    // The cast fixes the column at two characters, the length of all four outcome texts. A longer
    // text added here would be cut unless the size grows with it.
    q.Add(QStringLiteral(" CAST(CASE K.\"TENKI\" WHEN 1 THEN '軽快' WHEN 2 THEN '不変' WHEN 3 THEN '悪化'"));
    q.Add(QStringLiteral("  WHEN 4 THEN '死亡' ELSE '' END AS VARCHAR(2)) AS \"TENKIN\","));
    q.Add(QStringLiteral(" %1 AS \"HJIKINM\",").arg(Onset::TextSql(QStringLiteral("K.\"HJIKI\""))));
    q.Add(QStringLiteral(" CASE WHEN K.\"DISTKBN\" = 1 THEN '疑い' ELSE '' END AS \"DISTKBNN\","));
    // COALESCE turns a NULL end date into an empty text, which sorts before 19000101 and so shows
    // as blank. Without it the comparison would be NULL and the ELSE branch would return NULL.
    // Dates before 1900 show as blank as well.
    q.Add(QStringLiteral(" CAST(CASE WHEN COALESCE(TO_CHAR(K.\"ENDDTE\", 'YYYYMMDD'), '') < '19000101' THEN ''"));
    q.Add(QStringLiteral("  ELSE TO_CHAR(K.\"ENDDTE\", 'YYYY/MM/DD') END AS VARCHAR(10)) AS \"ENDDTEN\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANBYO\" K"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_NMAIN\" N ON N.\"BKNO\" = K.\"BKNO\""));
    // Number first, then RNO, keeps the versions of one disease together from oldest to newest
    // when the history is shown.
    return ReadList(q, QStringLiteral("K"), id, all, QStringLiteral("K.\"BNO\", K.\"RNO\""));
}

TRowSet OperationList(qint64 id, bool all)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT O.\"ID\", O.\"ONO\", O.\"RNO\", O.\"OPEDTE\", O.\"OPENM\", O.\"KCODE\", O.\"OPEDR1\","));
    q.Add(QStringLiteral(" O.\"OPEDR2\", O.\"JYO1\", O.\"JYO2\", O.\"COMM\", O.\"DELKBN\", O.\"INSUSERID\", O.\"DELUSERID\","));
    q.Add(QStringLiteral(" %1,").arg(Stamps(QStringLiteral("O"))));
    q.Add(QStringLiteral(" D1.\"USERNM\" AS \"OPEDR1NM\", D2.\"USERNM\" AS \"OPEDR2NM\","));
    q.Add(QStringLiteral(" J1.\"USERNM\" AS \"JYO1NM\", J2.\"USERNM\" AS \"JYO2NM\","));
    q.Add(QStringLiteral(" %1,").arg(UserNames()));
    q.Add(
        QStringLiteral(" %1 AS \"SKEY\"").arg(RecordHistory::SKeySql(QStringLiteral("O.\"ONO\""), QStringLiteral("O.\"RNO\""))));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANOPE\" O"));
    // With the two joins that ReadList appends, M_USER appears six times in this statement, so D1,
    // D2, J1 and J2 must stay different from UI and UD.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" D1 ON D1.\"USERID\" = O.\"OPEDR1\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" D2 ON D2.\"USERID\" = O.\"OPEDR2\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" J1 ON J1.\"USERID\" = O.\"JYO1\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" J2 ON J2.\"USERID\" = O.\"JYO2\""));
    // Sorted by the date of the operation, not by number: if a change moved the date, the versions
    // of one operation may stand apart in the history. SKEY still identifies each of them.
    return ReadList(q, QStringLiteral("O"), id, all, QStringLiteral("O.\"OPEDTE\""));
}
}
