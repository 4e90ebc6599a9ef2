/*
 * Reads and writes summary versions in D_TAIYOU, each row picked by KNO and VERNO, and guards them
 * against concurrent work without holding locks while a user edits. Read returns a version with an
 * MD5 of its whole row; Save sends that sum back in its WHERE clause and writes nothing when the
 * row has changed. Create, Save, MakeNextVersion and MarkDeleted learn from the affected row count
 * or from a refused statement whether another workstation came first. A completed version is not
 * saved again: MakeNextVersion supersedes it and copies it with its links, and editing goes on in
 * the copy.
 */
#include "SummaryStore.h"
#include "CommonU.h"
#include "DbError.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QUrl>

using SummaryStore::BindVersion;

namespace {
// Same order as SummaryVersion::marks and SummaryNames::markUsers, which are indexed alongside it.
// The letters also build column names, parameters and join aliases, such as WFLG, :WFLG and UW, so
// neither order nor spelling can change alone.
const char* const kMarkPrefix[3] = {"W", "S", "K"};

// A date or time column; NULL reads as the empty date.
QDateTime When(const TKoruQuery& q, const QString& field) { return q.IsNull(field) ? ZeroDateTime() : q.AsDateTime(field); }

// Binds the header columns that creating and saving both write.
void BindHeader(TKoruQuery& q, const SummaryHeader& h)
{
    // NYURIYU is not bound here because the two callers trim it differently: Insert at both ends,
    // Save through TrimLeading.
    q.ParamInt(QStringLiteral("KACD"), h.kacd);
    q.ParamDate(QStringLiteral("NDTE"), h.ndte);
    q.ParamDate(QStringLiteral("TDTE"), h.tdte);
    q.ParamInt(QStringLiteral("NSYU"), h.nsyu);
    q.ParamInt(QStringLiteral("NYUCNT"), h.nyucnt);
    for (int i = 0; i < kDoctorCount; ++i) {
        const QString column = QLatin1String(kDoctorColumns[i]);
        // An unassigned doctor is stored as NULL, not as an empty user ID.
        if (h.doctors[i].isEmpty())
            q.ParamNull(column);
        else
            q.ParamStr(column, h.doctors[i], 24);
    }
}

int HighestNumber()
{
    TKoruQuery q;
    // Deleted and superseded rows count too, so their numbers are not handed out again. An empty
    // table gives 0, which makes the first summary number 1.
    q.Add(QStringLiteral("SELECT \"KNO\" FROM \"KORU\".\"D_TAIYOU\" ORDER BY \"KNO\" DESC LIMIT 1"));
    q.Open();
    return q.Eof() ? 0 : q.AsInteger(QStringLiteral("KNO"));
}

// Lets Create tell a number collision, which is worth another try, from any other failed insert.
bool NumberTaken(int kno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KNO\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = :KNO"));
    q.ParamInt(QStringLiteral("KNO"), kno);
    q.Open();
    return !q.Eof();
}

// After a refused write: whether the unique index of current, live
// admissions refused it (another workstation got there first).
bool IsDuplicateAdmission(const SummaryVersion& v)
{
    try {
        return SummaryStore::DuplicateExists(v.id, v.header.kacd, v.header.ndte, v.kno);
    } catch (const DbError&) {
        // A check that fails itself counts as no duplicate, so the callers go on to report the
        // error of the write and not this one.
        return false;
    }
}

void Insert(const SummaryVersion& v, const QString& loginUserId)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"KACD\","));
    q.Add(QStringLiteral(" \"ID\", \"NDTE\", \"TDTE\", \"NSYU\", \"NYUCNT\", \"NYURIYU\", \"SYUDR\", \"TANDR1\","));
    q.Add(QStringLiteral(" \"TANDR2\", \"TANDR3\", \"WDR\", \"WFLG\", \"SFLG\", \"KFLG\", \"INSDTM\", \"INSUSERID\")"));
    q.Add(QStringLiteral("VALUES (:KNO, :VERNO, 1, 0, :KACD, :ID, TO_TIMESTAMP(:NDTE,'YYYYMMDD'),"));
    q.Add(QStringLiteral(" TO_TIMESTAMP(:TDTE,'YYYYMMDD'), :NSYU, :NYUCNT, :NYURIYU, :SYUDR, :TANDR1,"));
    // The marks start at 0 and the row as current and live by literals in the statement; whatever
    // v holds in those fields, or in its texts, is not written.
    q.Add(QStringLiteral(" :TANDR2, :TANDR3, :WDR, 0, 0, 0, DATE_TRUNC('second',NOW()), :INSUSERID)"));
    BindVersion(q, v.kno, v.verno);
    q.ParamInt64(QStringLiteral("ID"), v.id);
    BindHeader(q, v.header);
    q.ParamStr(QStringLiteral("NYURIYU"), v.header.nyuriyu.trimmed(), 128);
    q.ParamStr(QStringLiteral("INSUSERID"), loginUserId, 24);
    q.ExecSQL();
}

}

namespace SummaryStore {

void BindVersion(TKoruQuery& q, int kno, int verno)
{
    q.ParamInt(QStringLiteral("KNO"), kno);
    q.ParamInt(QStringLiteral("VERNO"), verno);
}

std::optional<SummaryVersion> Read(int kno, int verno, SummaryNames* names)
{
    TKoruQuery q;
    // The sum covers the D_TAIYOU row alone, not the joined names, so renaming a user or
    // department does not make a later save fail. RowSum and the WHERE clause of Save must use the
    // same expression, or no sum would ever match.
    q.Add(QStringLiteral("SELECT \"D\".*, MD5(CAST(\"D\" AS TEXT)) AS \"ROWSUM\", \"KA\".\"KANM\","));
    q.Add(QStringLiteral(" \"U0\".\"USERNM\" AS \"SYUDRNM\", \"U1\".\"USERNM\" AS \"TANDR1NM\","));
    q.Add(QStringLiteral(" \"U2\".\"USERNM\" AS \"TANDR2NM\", \"U3\".\"USERNM\" AS \"TANDR3NM\","));
    q.Add(QStringLiteral(" \"U4\".\"USERNM\" AS \"WDRNM\", \"UW\".\"USERNM\" AS \"WUSERNM\","));
    q.Add(QStringLiteral(" \"US\".\"USERNM\" AS \"SUSERNM\", \"UK\".\"USERNM\" AS \"KUSERNM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIYOU\" \"D\""));
    q.Add(QStringLiteral(" LEFT JOIN \"KORU\".\"M_KA\" \"KA\" ON \"KA\".\"KACD\" = \"D\".\"KACD\""));
    // The SELECT list names U0 to U4 as SYUDR, TANDR1, TANDR2, TANDR3 and WDR, so kDoctorColumns
    // must keep that order or names land under the wrong doctor. LEFT JOIN keeps the version
    // readable when a code has no match.
    for (int i = 0; i < kDoctorCount; ++i)
        q.Add(QStringLiteral(" LEFT JOIN \"KORU\".\"M_USER\" \"U%1\" ON \"U%1\".\"USERID\" = \"D\".\"%2\"")
                  .arg(i)
                  .arg(QLatin1String(kDoctorColumns[i])));
    for (const char* m : kMarkPrefix)
        q.Add(QStringLiteral(" LEFT JOIN \"KORU\".\"M_USER\" \"U%1\" ON \"U%1\".\"USERID\" = \"D\".\"%1USERID\"")
                  .arg(QLatin1String(m)));
    q.Add(QStringLiteral("WHERE \"D\".\"KNO\" = :KNO AND \"D\".\"VERNO\" = :VERNO"));
    BindVersion(q, kno, verno);
    q.Open();
    if (q.Eof())
        return std::nullopt;

    SummaryVersion v;
    v.kno = kno;
    v.verno = verno;
    v.actkbn = q.AsInteger(QStringLiteral("ACTKBN"));
    v.delkbn = q.AsInteger(QStringLiteral("DELKBN"));
    v.id = q.AsInt64(QStringLiteral("ID"));
    SummaryHeader& h = v.header;
    h.kacd = q.AsInteger(QStringLiteral("KACD"));
    h.ndte = When(q, QStringLiteral("NDTE")).date();
    h.tdte = When(q, QStringLiteral("TDTE")).date();
    h.nsyu = q.AsInteger(QStringLiteral("NSYU"));
    h.nyucnt = q.AsInteger(QStringLiteral("NYUCNT"));
    h.nyuriyu = q.AsString(QStringLiteral("NYURIYU"));
    for (int i = 0; i < kDoctorCount; ++i)
        h.doctors[i] = q.AsString(QLatin1String(kDoctorColumns[i]));
    v.texts.nyubefkeika = q.AsString(QStringLiteral("NYUBEFKEIKA"));
    v.texts.nyukeika = q.AsString(QStringLiteral("NYUKEIKA"));
    v.texts.taijouho = q.AsString(QStringLiteral("TAIJOUHO"));
    v.texts.taiyaku = q.AsString(QStringLiteral("TAIYAKU"));
    v.texts.taihou = q.AsString(QStringLiteral("TAIHOU"));
    for (size_t i = 0; i < v.marks.size(); ++i) {
        const QString p = QLatin1String(kMarkPrefix[i]);
        // Insert leaves the mark times out; a NULL there becomes the zero date-time, the same
        // value an unset MarkValue carries, so the two compare equal in that field.
        v.marks[i] = MarkValue{
            q.AsInteger(p + QStringLiteral("FLG")), q.AsString(p + QStringLiteral("USERID")), When(q, p + QStringLiteral("DTM"))};
    }
    v.verdte = When(q, QStringLiteral("VERDTE"));
    v.rowSum = q.AsString(QStringLiteral("ROWSUM"));
    if (names) {
        names->department = q.AsString(QStringLiteral("KANM"));
        for (int i = 0; i < kDoctorCount; ++i)
            names->doctors[i] = q.AsString(QLatin1String(kDoctorColumns[i]) + QStringLiteral("NM"));
        for (size_t i = 0; i < names->markUsers.size(); ++i)
            names->markUsers[i] = q.AsString(QLatin1String(kMarkPrefix[i]) + QStringLiteral("USERNM"));
    }
    return v;
}

// Fingerprint of the stored row: any change another workstation makes to it
// changes this text.
int CurrentVersion(int kno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"VERNO\" FROM \"KORU\".\"D_TAIYOU\""));
    // MakeNextVersion clears ACTKBN on the old row before it inserts the successor, which keeps
    // this to one row per number.
    q.Add(QStringLiteral("WHERE \"KNO\" = :KNO AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamInt(QStringLiteral("KNO"), kno);
    q.Open();
    return q.Eof() ? 0 : q.AsInteger(QStringLiteral("VERNO"));
}

QString RowSum(int kno, int verno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT MD5(CAST(\"D\" AS TEXT)) AS \"ROWSUM\" FROM \"KORU\".\"D_TAIYOU\" \"D\""));
    q.Add(QStringLiteral("WHERE \"D\".\"KNO\" = :KNO AND \"D\".\"VERNO\" = :VERNO"));
    BindVersion(q, kno, verno);
    q.Open();
    return q.Eof() ? QString() : q.AsString(QStringLiteral("ROWSUM"));
}

QString DatabaseIdentity()
{
    // A data source can be pointed elsewhere and a server reached under
    // several names, but the cluster's system identifier is fixed when the
    // cluster is made, and a standby copied from it keeps it, so a failover
    // does not change it.
    TKoruQuery q;
    // The identifier is a 64-bit number, hence the cast to text. Percent-encoding the name also
    // encodes a colon, so the first colon always separates the two parts: identifier 123 and
    // database a:b give 123:a%3Ab.
    q.Add(QStringLiteral("SELECT CAST(\"system_identifier\" AS TEXT) AS \"SYSID\", CURRENT_DATABASE() AS \"DBNAME\""));
    q.Add(QStringLiteral("FROM pg_control_system()"));
    q.Open();
    if (q.Eof())
        return QString();
    // Kept to one line of plain characters whatever the database is named.
    return q.AsString(QStringLiteral("SYSID")) + QLatin1Char(':')
        + QString::fromLatin1(QUrl::toPercentEncoding(q.AsString(QStringLiteral("DBNAME"))));
}

std::optional<SummaryRowState> ReadState(int kno, int verno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ACTKBN\", \"DELKBN\", \"WFLG\", \"SFLG\", \"KFLG\" FROM \"KORU\".\"D_TAIYOU\""));
    q.Add(QStringLiteral("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    BindVersion(q, kno, verno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    // The fields are filled by position and are all int, so the compiler would not notice a swap;
    // keep the order of SummaryRowState.
    return SummaryRowState{q.AsInteger(QStringLiteral("ACTKBN")), q.AsInteger(QStringLiteral("DELKBN")),
        q.AsInteger(QStringLiteral("WFLG")), q.AsInteger(QStringLiteral("SFLG")), q.AsInteger(QStringLiteral("KFLG"))};
}

bool Create(SummaryVersion& v, const QString& loginUserId)
{
    // Ends only by return or throw. Attempts 0 to 9 may be followed by another, so a run of taken
    // numbers costs at most eleven inserts before the error goes out.
    for (int attempt = 0;; ++attempt) {
        v.kno = HighestNumber() + 1;
        try {
            Insert(v, loginUserId);
            return true;
        } catch (const DbError&) {
            // This check leaves out v.kno itself. If another workstation stored the same admission
            // under the same number, say 57, it finds nothing, NumberTaken reports 57 as taken,
            // and the next try with 58 is refused by the unique index; now 57 is found and the
            // result is false.
            if (IsDuplicateAdmission(v))
                return false;
            bool taken = false;
            if (attempt < 10) {
                try {
                    taken = NumberTaken(v.kno);
                } catch (const DbError&) {
                    taken = false;
                }
            }
            // The inner handler has finished by now, so this rethrows the error of the insert, not
            // one from NumberTaken.
            if (!taken)
                throw;
        }
    }
}

SaveOutcome Save(const SummaryVersion& v, const QString& loginUserId)
{
    TKoruQuery q;
    // The alias is needed by the whole-row cast in the WHERE clause.
    q.Add(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" AS \"D\" SET \"KACD\" = :KACD,"));
    q.Add(QStringLiteral(" \"NDTE\" = TO_TIMESTAMP(:NDTE,'YYYYMMDD'), \"TDTE\" = TO_TIMESTAMP(:TDTE,'YYYYMMDD'),"));
    q.Add(QStringLiteral(" \"NSYU\" = :NSYU, \"NYUCNT\" = :NYUCNT, \"NYURIYU\" = :NYURIYU,"));
    q.Add(QStringLiteral(" \"NYUBEFKEIKA\" = :NYUBEFKEIKA, \"NYUKEIKA\" = :NYUKEIKA, \"TAIJOUHO\" = :TAIJOUHO,"));
    q.Add(QStringLiteral(" \"TAIYAKU\" = :TAIYAKU, \"TAIHOU\" = :TAIHOU,"));
    q.Add(QStringLiteral(" \"SYUDR\" = :SYUDR, \"TANDR1\" = :TANDR1, \"TANDR2\" = :TANDR2, \"TANDR3\" = :TANDR3,"));
    q.Add(QStringLiteral(" \"WDR\" = :WDR,"));
    // Each pass adds one mark's three assignments, for W those of WFLG, WUSERID and WDTM, ending
    // in a comma because VERDTE follows. Marks and version date are written as they stand in v, so
    // the caller must have settled them beforehand.
    for (size_t i = 0; i < v.marks.size(); ++i) {
        const QString p = QLatin1String(kMarkPrefix[i]);
        q.Add(QStringLiteral(" \"%1FLG\" = :%1FLG, \"%1USERID\" = :%1USERID,"
                             " \"%1DTM\" = TO_TIMESTAMP(:%1DTM,'YYYYMMDDHH24MISS'),")
                  .arg(p));
        q.ParamInt(p + QStringLiteral("FLG"), v.marks[i].flag);
        q.ParamStr(p + QStringLiteral("USERID"), v.marks[i].user, 24);
        q.ParamDateTime(p + QStringLiteral("DTM"), v.marks[i].time);
    }
    q.Add(QStringLiteral(" \"VERDTE\" = TO_TIMESTAMP(:VERDTE,'YYYYMMDDHH24MISS'),"));
    q.Add(QStringLiteral(" \"UPDDTM\" = DATE_TRUNC('second',NOW()), \"UPDUSERID\" = :UPDUSERID"));
    q.Add(QStringLiteral("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    // Only the current, live, unfinished version exactly as it was read is
    // written; anything else would overwrite another workstation's work.
    q.Add(QStringLiteral(" AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0 AND \"KFLG\" = 0"));
    // WHERE sees the row as stored before this update. A save that sets 完成確認 therefore still
    // passes the KFLG test, and the following one is refused. If two workstations read the same
    // row, the first save changes it and the second finds no match.
    q.Add(QStringLiteral(" AND MD5(CAST(\"D\" AS TEXT)) = :ROWSUM"));
    BindHeader(q, v.header);
    q.ParamStr(QStringLiteral("NYURIYU"), TrimLeading(v.header.nyuriyu), 128);
    q.ParamStr(QStringLiteral("NYUBEFKEIKA"), TrimLeading(v.texts.nyubefkeika), kTextLimit);
    q.ParamStr(QStringLiteral("NYUKEIKA"), TrimLeading(v.texts.nyukeika), kTextLimit);
    q.ParamStr(QStringLiteral("TAIJOUHO"), TrimLeading(v.texts.taijouho), kTextLimit);
    q.ParamStr(QStringLiteral("TAIYAKU"), TrimLeading(v.texts.taiyaku), kTextLimit);
    q.ParamStr(QStringLiteral("TAIHOU"), TrimLeading(v.texts.taihou), kTextLimit);
    q.ParamDateTime(QStringLiteral("VERDTE"), v.verdte);
    q.ParamStr(QStringLiteral("UPDUSERID"), loginUserId, 24);
    BindVersion(q, v.kno, v.verno);
    q.ParamStr(QStringLiteral("ROWSUM"), v.rowSum, 32);
    try {
        // A saved row has a new UPDDTM and with it normally a new sum, but v is const and keeps
        // the old one. The caller needs a fresh sum before saving the same version again.
        if (q.ExecSQL() == 1)
            return SaveOutcome::Saved;
    } catch (const DbError&) {
        // A changed department or admission day can run into another summary's row, which the
        // unique index refuses.
        if (IsDuplicateAdmission(v))
            return SaveOutcome::Duplicate;
        throw;
    }
    // Nothing written: the version left the editable state, or another
    // workstation saved it after it was read.
    const std::optional<SummaryRowState> now = ReadState(v.kno, v.verno);
    // A row that is gone altogether also counts as not editable.
    const bool stillOpen = now && now->actkbn == 1 && now->delkbn == 0 && now->kflg == 0;
    return stillOpen ? SaveOutcome::ChangedElsewhere : SaveOutcome::NotEditable;
}

bool MakeNextVersion(int kno, int verno, const QString& loginUserId)
{
    TransactionGuard guard(TransactionGuard::Mode::Busy);
    // Superseded first: only one current, live row of an admission may exist
    // at any moment, and the unique index checks each statement.
    TKoruQuery old;
    old.Add(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"ACTKBN\" = 0,"));
    old.Add(QStringLiteral(" \"UPDDTM\" = DATE_TRUNC('second',NOW()), \"UPDUSERID\" = :UPDUSERID"));
    old.Add(QStringLiteral("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    // Only a current, live, completed version gets a successor.
    old.Add(QStringLiteral(" AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0 AND \"KFLG\" = 1"));
    old.ParamStr(QStringLiteral("UPDUSERID"), loginUserId, 24);
    BindVersion(old, kno, verno);
    // Also settles a race: when two workstations ask for a successor, the second finds ACTKBN
    // already 0, updates no row and leaves before anything is inserted.
    if (old.ExecSQL() != 1)
        return false;
    TKoruQuery ins;
    ins.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"KACD\","));
    ins.Add(QStringLiteral(" \"ID\", \"NDTE\", \"TDTE\", \"NSYU\", \"NYUCNT\", \"NYURIYU\", \"NYUBEFKEIKA\", \"NYUKEIKA\","));
    ins.Add(QStringLiteral(" \"TAIJOUHO\", \"TAIYAKU\", \"TAIHOU\", \"SYUDR\", \"TANDR1\", \"TANDR2\", \"TANDR3\", \"WDR\","));
    ins.Add(QStringLiteral(" \"WFLG\", \"SFLG\", \"KFLG\", \"INSDTM\", \"INSUSERID\")"));
    // The source row has ACTKBN 0 and KFLG 1 by this point, so these columns get literals instead
    // of copies. Mark users, mark times and VERDTE are left out of the column list: version 1 with
    // all marks set becomes version 2 with none.
    ins.Add(QStringLiteral("SELECT \"KNO\", \"VERNO\" + 1, 1, 0, \"KACD\", \"ID\", \"NDTE\", \"TDTE\", \"NSYU\","));
    ins.Add(QStringLiteral(" \"NYUCNT\", \"NYURIYU\", \"NYUBEFKEIKA\", \"NYUKEIKA\", \"TAIJOUHO\", \"TAIYAKU\", \"TAIHOU\","));
    ins.Add(QStringLiteral(" \"SYUDR\", \"TANDR1\", \"TANDR2\", \"TANDR3\", \"WDR\", 0, 0, 0,"));
    ins.Add(QStringLiteral(" DATE_TRUNC('second',NOW()), :INSUSERID"));
    ins.Add(QStringLiteral("FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    ins.ParamStr(QStringLiteral("INSUSERID"), loginUserId, 24);
    BindVersion(ins, kno, verno);
    ins.ExecSQL();
    TKoruQuery byo;
    byo.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\", \"VERNO\", \"BNO\", \"SNO\", \"SNO1\", \"SNO2\")"));
    byo.Add(QStringLiteral("SELECT \"KNO\", \"VERNO\" + 1, \"BNO\", \"SNO\", \"SNO1\", \"SNO2\""));
    byo.Add(QStringLiteral("FROM \"KORU\".\"D_TAIBYO\" WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    BindVersion(byo, kno, verno);
    byo.ExecSQL();
    TKoruQuery ope;
    ope.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\", \"VERNO\", \"ONO\", \"RNO\", \"DELKBN\","));
    ope.Add(QStringLiteral(" \"INSDTM\", \"INSUSERID\")"));
    ope.Add(QStringLiteral("SELECT \"KNO\", \"VERNO\" + 1, \"ONO\", \"RNO\", 0, DATE_TRUNC('second',NOW()), :INSUSERID"));
    // Links marked deleted stay behind with the old version; the copied ones count as inserted now
    // by this user.
    ope.Add(QStringLiteral("FROM \"KORU\".\"D_TAIOPE\" WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO AND \"DELKBN\" = 0"));
    ope.ParamStr(QStringLiteral("INSUSERID"), loginUserId, 24);
    BindVersion(ope, kno, verno);
    ope.ExecSQL();
    // Reached only when all four statements succeeded; an exception from one of them skips the
    // commit, so no successor is left without its links.
    guard.commit();
    return true;
}

bool MarkDeleted(int kno, int verno, const SummaryRowState& seen)
{
    TKoruQuery q;
    // Clearing both flags takes the row out of DuplicateExists, so the admission can get a new
    // summary. An older version is not made current again: after its current version is deleted,
    // CurrentVersion returns 0 for that number.
    q.Add(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"DELKBN\" = 1, \"ACTKBN\" = 0"));
    q.Add(QStringLiteral("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO AND \"DELKBN\" = 0"));
    // A mark set after the check would otherwise be deleted past the
    // permission the check asked for.
    q.Add(QStringLiteral(" AND \"ACTKBN\" = :ACTKBN AND \"WFLG\" = :WFLG AND \"SFLG\" = :SFLG AND \"KFLG\" = :KFLG"));
    BindVersion(q, kno, verno);
    // A superseded version can be deleted as well, as long as it was already superseded when seen.
    q.ParamInt(QStringLiteral("ACTKBN"), seen.actkbn);
    q.ParamInt(QStringLiteral("WFLG"), seen.wflg);
    q.ParamInt(QStringLiteral("SFLG"), seen.sflg);
    q.ParamInt(QStringLiteral("KFLG"), seen.kflg);
    return q.ExecSQL() == 1;
}

bool DuplicateExists(qint64 id, int kacd, const QDate& admission, int exceptKno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KNO\" FROM \"KORU\".\"D_TAIYOU\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"KACD\" = :KACD"));
    // The day is compared as text, so a time of day in NDTE does not matter. Every version of
    // exceptKno is left out, not just the one being saved.
    q.Add(QStringLiteral(" AND TO_CHAR(\"NDTE\",'YYYYMMDD') = :NDTE AND \"KNO\" <> :KNO"));
    q.Add(QStringLiteral(" AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("KACD"), kacd);
    q.ParamDate(QStringLiteral("NDTE"), admission);
    q.ParamInt(QStringLiteral("KNO"), exceptKno);
    q.Open();
    return !q.Eof();
}

TRowSet Departments()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\" FROM \"KORU\".\"M_KA\""));
    q.Add(QStringLiteral("WHERE \"DSPKBN\" = 0 ORDER BY \"KACD\""));
    q.Open();
    return q.FetchAll();
}

TRowSet DoctorsForStay(const QDate& admission, const QDate& discharge)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERNM\" FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"JTYP\" = 0"));
    // Dates written as YYYYMMDD sort as text in date order. The two tests ask for an overlap, not
    // for full cover: a stay from 20240110 to 20240220 includes a doctor valid from 20240201 to
    // 20241231, since 20240110 <= 20241231 and 20240220 >= 20240201.
    q.Add(QStringLiteral(" AND :NDTE <= TO_CHAR(\"YENDDTE\",'YYYYMMDD')"));
    q.Add(QStringLiteral(" AND :TDTE >= TO_CHAR(\"YSTRDTE\",'YYYYMMDD')"));
    q.ParamDate(QStringLiteral("NDTE"), admission);
    // For an open stay, 99999999 sorts after every eight-digit date, so the start of validity
    // always passes and just its end is tested against the admission. It is no real date, which is
    // why the value is bound as a string.
    q.ParamStr(QStringLiteral("TDTE"), IsEmptyDate(discharge) ? QStringLiteral("99999999") : TKoruQuery::DateText(discharge), 8);
    q.Open();
    return q.FetchAll();
}

}
