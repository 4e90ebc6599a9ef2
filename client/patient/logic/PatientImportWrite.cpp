#include "ArrayText.h"
#include "KoruQuery.h"
#include "PatientImport.h"
#include "PatientImportParts.h"
#include "StoredText.h"
#include "TextLiteral.h"
#include "TransactionGuard.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace PatientImportParts;

ImportConflict::ImportConflict()
    : DbError(QStringLiteral("EDatabaseError"),
        QStringLiteral("他の端末で患者情報が登録されたため、更新に失敗しました。\r\nもう一度取り込んでください。"))
{
}

namespace {
ArrayText idArray(const QVector<qint64>& ids, qsizetype from, qsizetype to)
{
    ArrayText a((to - from) * 11);
    for (qsizetype i = from; i < to; ++i)
        a.AddNumber(ids[i]);
    return a;
}

// What is stored of the file's numbers when the run starts.
struct StoredState {
    // The current versions, locked until the transaction ends so that no
    // other workstation supersedes one of them meanwhile.
    QHash<qint64, TPatient> current;
    // The highest RNO of each number on file, deleted versions included.
    QHash<qint64, int> lastRno;
};

StoredState readStored(const QVector<qint64>& ids)
{
    StoredState s;
    for (qsizetype from = 0; from < ids.size(); from += kRecordsPerStatement) {
        const qsizetype to = std::min(ids.size(), from + kRecordsPerStatement);
        ArrayText idText = idArray(ids, from, to);
        // Both reads join the numbers as a set: a list of tens of thousands
        // in "= ANY" costs more to plan than to run.
        //
        // The highest RNOs are read before the lock: a patient that another
        // workstation registers after this read takes the very RNO the run
        // would give it, and the primary key keeps the run from writing a
        // second current version (see ImportPatientFile).
        {
            TKoruQuery q;
            q.Add(S("SELECT K.\"ID\", MAX(K.\"RNO\") AS \"RNO\" FROM \"KORU\".\"M_KANJA\" K"));
            q.Add(S("JOIN (SELECT UNNEST(CAST(:IDS AS BIGINT[])) AS \"ID\") AS I ON K.\"ID\" = I.\"ID\""));
            q.Add(S("GROUP BY K.\"ID\""));
            ParamArray(q, S("IDS"), idText);
            for (q.Open(); !q.Eof(); q.Next())
                s.lastRno.insert(q.AsInt64(S("ID")), q.AsInteger(S("RNO")));
        }
        TKoruQuery q;
        q.Add(S("SELECT K.* FROM \"KORU\".\"M_KANJA\" K"));
        q.Add(S("JOIN (SELECT UNNEST(CAST(:IDS AS BIGINT[])) AS \"ID\") AS I ON K.\"ID\" = I.\"ID\""));
        q.Add(S("WHERE K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
        q.Add(S("FOR UPDATE OF K"));
        ParamArray(q, S("IDS"), idText);
        for (q.Open(); !q.Eof(); q.Next()) {
            const TPatient p = PatientFromRow(q);
            s.current.insert(p.id, p);
            // A current version is the newest of its number, and while it is
            // locked no other comes after it; it may have been registered
            // after the highest numbers were read.
            int& last = s.lastRno[p.id];
            last = std::max(last, q.AsInteger(S("RNO")));
        }
    }
    return s;
}

int supersede(const QVector<qint64>& ids, const QString& userId)
{
    int n = 0;
    for (qsizetype from = 0; from < ids.size(); from += kRecordsPerStatement) {
        const qsizetype to = std::min(ids.size(), from + kRecordsPerStatement);
        TKoruQuery q;
        q.Add(S("UPDATE \"KORU\".\"M_KANJA\" SET \"ACTKBN\" = 0, \"UPDDTM\" = NOW(), \"UPDUSERID\" = :UPDUSERID"));
        q.Add(S("WHERE \"ID\" = ANY (CAST(:IDS AS BIGINT[])) AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
        q.ParamStr(S("UPDUSERID"), userId, 24);
        ArrayText idText = idArray(ids, from, to);
        ParamArray(q, S("IDS"), idText);
        n += q.ExecSQL();
    }
    return n;
}

// A record to insert as version `rno` of its number; `current` is false for
// a version that a later record of the same file supersedes.
struct NewVersion {
    const TPatient* p;
    int rno;
    bool current;
};

void insertVersions(const QVector<NewVersion>& rows, qsizetype from, qsizetype to, const QString& userId)
{
    const qsizetype n = to - from;
    ArrayText id(n * 11), rno(n * 2), act(n * 2), kana(n * 12), name(n * 12), sex(n * 2), birth(n * 11), post(n * 11),
        adr1(n * 24), adr2(n * 16), tel(n * 16), keitai(n * 16), fax(n * 16), mail(n * 24), biko(n * 8);
    // The arrays of megabytes are built on two cores at once.
    BothAtOnce(
        [&] {
            for (qsizetype i = from; i < to; ++i) {
                const NewVersion& v = rows[i];
                const TPatient& p = *v.p;
                id.AddNumber(p.id);
                rno.AddNumber(v.rno);
                act.AddNumber(v.current ? 1 : 0);
                kana.AddText(p.kana);
                name.AddText(p.name, false);
                sex.AddNumber(p.sex);
                birth.AddDate(p.birth);
            }
        },
        [&] {
            for (qsizetype i = from; i < to; ++i) {
                const TPatient& p = *rows[i].p;
                post.AddText(p.post);
                adr1.AddText(p.adr1);
                adr2.AddText(p.adr2);
                tel.AddText(p.tel);
                keitai.AddText(p.keitai);
                fax.AddText(p.fax);
                mail.AddText(p.mail);
                biko.AddText(p.biko);
            }
        });
    {
        // A plan made for the parameters' values would read the arrays of
        // megabytes once more while planning; the generic plan does not.
        TKoruQuery generic;
        generic.Add(S("SET LOCAL plan_cache_mode = force_generic_plan"));
        generic.ExecSQL();
    }
    TKoruQuery q;
    q.Add(S("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KNJKANA\", \"KNJNAME\", \"SEX\", \"BIRTH\","));
    q.Add(S(" \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\", \"KEITAI\", \"FAX\", \"MAIL\", \"BIKO\", \"DELKBN\","));
    q.Add(S(" \"INSUSERID\", \"INSDTM\", \"UPDUSERID\", \"UPDDTM\")"));
    q.Add(S("SELECT R.\"ID\", R.\"RNO\", R.\"ACT\", R.\"KANA\", R.\"NAME\", R.\"SEX\","));
    q.Add(S(" R.\"BIRTH\", R.\"POST\", R.\"ADR1\", R.\"ADR2\", R.\"TEL\", R.\"KEITAI\", R.\"FAX\", R.\"MAIL\", R.\"BIKO\", 0,"));
    q.Add(S(" CAST(:INSUSERID AS VARCHAR), NOW(),"));
    q.Add(S(" CASE WHEN R.\"ACT\" = 1 THEN NULL ELSE CAST(:INSUSERID AS VARCHAR) END,"));
    q.Add(S(" CASE WHEN R.\"ACT\" = 1 THEN NULL ELSE NOW() END"));
    // The arrays are unnested side by side in the select list: as fast as
    // the rows can be inserted, where a function in FROM is many times slower.
    q.Add(S("FROM (SELECT UNNEST(CAST(:ID AS BIGINT[])) AS \"ID\", UNNEST(CAST(:RNO AS INTEGER[])) AS \"RNO\","));
    q.Add(S(" UNNEST(CAST(:ACT AS INTEGER[])) AS \"ACT\", UNNEST(CAST(:KANA AS TEXT[])) AS \"KANA\","));
    q.Add(S(" UNNEST(CAST(:NAME AS TEXT[])) AS \"NAME\", UNNEST(CAST(:SEX AS INTEGER[])) AS \"SEX\","));
    // A date becomes midnight of the session's zone, as TO_TIMESTAMP makes it.
    q.Add(S(" UNNEST(CAST(:BIRTH AS DATE[])) AS \"BIRTH\", UNNEST(CAST(:POST AS TEXT[])) AS \"POST\","));
    q.Add(S(" UNNEST(CAST(:ADR1 AS TEXT[])) AS \"ADR1\", UNNEST(CAST(:ADR2 AS TEXT[])) AS \"ADR2\","));
    q.Add(S(" UNNEST(CAST(:TEL AS TEXT[])) AS \"TEL\", UNNEST(CAST(:KEITAI AS TEXT[])) AS \"KEITAI\","));
    q.Add(S(" UNNEST(CAST(:FAX AS TEXT[])) AS \"FAX\", UNNEST(CAST(:MAIL AS TEXT[])) AS \"MAIL\","));
    q.Add(S(" UNNEST(CAST(:BIKO AS TEXT[])) AS \"BIKO\") AS R"));
    q.ParamStr(S("INSUSERID"), userId, 24);
    ParamArray(q, S("ID"), id);
    ParamArray(q, S("RNO"), rno);
    ParamArray(q, S("ACT"), act);
    ParamArray(q, S("KANA"), kana);
    ParamArray(q, S("NAME"), name);
    ParamArray(q, S("SEX"), sex);
    ParamArray(q, S("BIRTH"), birth);
    ParamArray(q, S("POST"), post);
    ParamArray(q, S("ADR1"), adr1);
    ParamArray(q, S("ADR2"), adr2);
    ParamArray(q, S("TEL"), tel);
    ParamArray(q, S("KEITAI"), keitai);
    ParamArray(q, S("FAX"), fax);
    ParamArray(q, S("MAIL"), mail);
    ParamArray(q, S("BIKO"), biko);
    q.ExecSQL();
}

// After a refused insert: whether another workstation has registered one of
// the versions meanwhile, under the number the locked read gave it.
bool versionTaken(const QVector<NewVersion>& rows, qsizetype from, qsizetype to)
{
    try {
        ArrayText id((to - from) * 11), rno((to - from) * 2);
        for (qsizetype i = from; i < to; ++i) {
            id.AddNumber(rows[i].p->id);
            rno.AddNumber(rows[i].rno);
        }
        TKoruQuery q;
        q.Add(S("SELECT COUNT(*) AS \"N\" FROM \"KORU\".\"M_KANJA\" K"));
        q.Add(S("JOIN (SELECT UNNEST(CAST(:ID AS BIGINT[])) AS \"ID\", UNNEST(CAST(:RNO AS INTEGER[])) AS \"RNO\") AS R"));
        q.Add(S(" ON K.\"ID\" = R.\"ID\" AND K.\"RNO\" = R.\"RNO\""));
        ParamArray(q, S("ID"), id);
        ParamArray(q, S("RNO"), rno);
        q.Open();
        return q.AsInteger(S("N")) > 0;
    } catch (const DbError&) {
        return false;
    }
}
}

// Writes one part of the file's records in file order against what is
// current at that point: the stored version, which is the one an earlier
// part of the same run made when there is one, or the one an earlier record
// of this part made.
void PatientImportParts::WriteRecords(
    const QVector<TPatient>& records, bool overwrite, const QString& userId, TImportCounts& counts)
{
    if (records.isEmpty())
        return;
    QVector<qint64> ids;
    QSet<qint64> seen;
    for (const TPatient& p : records)
        if (!seen.contains(p.id)) {
            seen.insert(p.id);
            ids << p.id;
        }
    StoredState stored = readStored(ids);

    QVector<NewVersion> inserts;
    inserts.reserve(records.size());
    QHash<qint64, qsizetype> madeByFile;
    QVector<qint64> storedToSupersede;
    for (const TPatient& p : records) {
        const auto made = madeByFile.constFind(p.id);
        const auto current = stored.current.constFind(p.id);
        const TPatient* now = made != madeByFile.cend() ? inserts[*made].p
            : current != stored.current.cend()          ? &*current
                                                        : nullptr;
        if (now) {
            if (!overwrite || SamePatient(*now, p, true))
                continue;
            if (made != madeByFile.cend())
                inserts[*made].current = false;
            else
                storedToSupersede << p.id;
            ++counts.superseded;
        }
        // RNO: after every stored row of the number, deleted ones included,
        // and after the versions this file made before.
        int& last = stored.lastRno[p.id];
        madeByFile.insert(p.id, inserts.size());
        inserts << NewVersion{&p, ++last, true};
    }

    if (supersede(storedToSupersede, userId) != storedToSupersede.size())
        throw ImportConflict();
    // The version numbers come from the locked read above. A patient that
    // another workstation registered since then holds the number this run
    // would give it, and the primary key refuses the insert, so that two
    // current versions of one number never exist.
    try {
        insertVersions(inserts, 0, inserts.size(), userId);
    } catch (const DbError&) {
        if (versionTaken(inserts, 0, inserts.size()))
            throw ImportConflict();
        throw;
    }
    counts.inserted += int(inserts.size());
}
