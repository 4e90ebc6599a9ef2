/*
 * Stores clinical records as numbered versions for four tables, with a RecordKind supplying the
 * table and number column. SaveVersion runs SaveOnce, which in one transaction marks the opened
 * row, lets the window supersede others, takes the next numbers and inserts; if the numbers were
 * taken meanwhile, it starts again from the top. Deletion uses the same marking step by itself.
 * Marked rows stay in the table, and the numbering relies on that.
 */
#include "RecordHistory.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "Session.h"
#include "TransactionGuard.h"

namespace RecordKinds {
const RecordKind& Disease()
{
    static const RecordKind k{QStringLiteral("D_KANBYO"), QStringLiteral("BNO")};
    return k;
}
const RecordKind& Operation()
{
    static const RecordKind k{QStringLiteral("D_KANOPE"), QStringLiteral("ONO")};
    return k;
}
const RecordKind& Allergy()
{
    static const RecordKind k{QStringLiteral("M_ALLERGY"), QString()};
    return k;
}
const RecordKind& Device()
{
    static const RecordKind k{QStringLiteral("M_DEVICE"), QString()};
    return k;
}
}

namespace RecordHistory {

// Names cannot be bound as parameters, so they are put into the SQL text. A kind must therefore
// hold fixed identifiers, as those in RecordKinds do.
QString Table(const RecordKind& kind) { return QStringLiteral("\"KORU\".\"%1\"").arg(kind.table); }

int NextNumber(const RecordKind& kind, qint64 id)
{
    TKoruQuery q;
    // MAX over no rows is NULL, which COALESCE turns into 0, so the first number is 1; after 7
    // comes 8. The aggregate always returns one row, so no Eof test is needed.
    q.Add(QStringLiteral("SELECT COALESCE(MAX(\"%1\"), 0) + 1 AS \"NEXTNO\"").arg(kind.numberField));
    q.Add(QStringLiteral("FROM %1").arg(Table(kind)));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    return q.AsInteger(QStringLiteral("NEXTNO"));
}

int NextRno(const RecordKind& kind, qint64 id, int number)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COALESCE(MAX(\"RNO\"), 0) + 1 AS \"NEXTNO\""));
    q.Add(QStringLiteral("FROM %1").arg(Table(kind)));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID"));
    q.ParamInt64(QStringLiteral("ID"), id);
    if (kind.HasNumber()) {
        q.Add(QStringLiteral("AND \"%1\" = :NO").arg(kind.numberField));
        q.ParamInt(QStringLiteral("NO"), number);
    }
    q.Open();
    return q.AsInteger(QStringLiteral("NEXTNO"));
}

int MarkCurrent(const RecordKind& kind, qint64 id, const RecordKey& key)
{
    TKoruQuery q;
    q.Add(QStringLiteral("UPDATE %1 SET").arg(Table(kind)));
    q.Add(QStringLiteral(" \"DELKBN\" = 1, \"DELDTM\" = DATE_TRUNC('second', NOW()), \"DELUSERID\" = :USERID"));
    // Without the DELKBN condition a row already marked would get a new stamp and user, and the
    // caller would not learn that it came too late.
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"RNO\" = :RNO AND \"DELKBN\" = 0"));
    q.ParamStr(QStringLiteral("USERID"), G().login.userId, 24);
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    if (kind.HasNumber()) {
        q.Add(QStringLiteral("AND \"%1\" = :NO").arg(kind.numberField));
        q.ParamInt(QStringLiteral("NO"), key.number);
    }
    return q.ExecSQL();
}

QString SKey(int number, int rno)
{
    // The widths are minimums: number 100000 with RNO 1 gives 1000000001, ten characters instead
    // of nine.
    return QStringLiteral("%1%2").arg(number, 5, 10, QLatin1Char('0')).arg(rno, 4, 10, QLatin1Char('0'));
}

QString SKeySql(const QString& numberColumn, const QString& rnoColumn)
{
    // TO_CHAR keeps a place for the sign, so 12 comes out as a blank and 00012; TRIM removes the
    // blank so that the text equals SKey's.
    return QStringLiteral("CAST(TRIM(TO_CHAR(%1, '00000')) || TRIM(TO_CHAR(%2, '0000')) AS VARCHAR(9))")
        .arg(numberColumn, rnoColumn);
}

namespace {
bool KeyTaken(const RecordKind& kind, qint64 id, const RecordKey& key)
{
    TKoruQuery q;
    // History rows count too, since they occupy their keys just as current rows do.
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM %1 WHERE \"ID\" = :ID AND \"RNO\" = :RNO").arg(Table(kind)));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    if (kind.HasNumber()) {
        q.Add(QStringLiteral("AND \"%1\" = :NO").arg(kind.numberField));
        q.ParamInt(QStringLiteral("NO"), key.number);
    }
    q.Open();
    return q.AsInteger(QStringLiteral("CNT")) > 0;
}

SaveResult SaveOnce(const RecordKind& kind, qint64 id, RecordKey& opened, const SaveSteps& steps, RecordKey& tried)
{
    TransactionGuard tx(TransactionGuard::Mode::Busy);
    RecordKey next = opened;
    // Marking only a current row keeps two workstations that change the
    // same record from leaving two current rows behind.
    if (opened.rno != 0 && MarkCurrent(kind, id, opened) == 0)
        return SaveResult::Stale;
    // `supersede` may be left unset, but `insert` is called without a test and must be set.
    if (steps.supersede)
        steps.supersede(id);
    // A new disease after number 7 gets (8, 1); a change of (7, 2) keeps 7 and takes the next free
    // RNO, such as 3.
    if (kind.HasNumber()) {
        if (opened.rno == 0) {
            next.number = NextNumber(kind, id);
            next.rno = 1;
        } else {
            next.rno = NextRno(kind, id, opened.number);
        }
    } else {
        next.number = 0;
        next.rno = NextRno(kind, id, 0);
    }
    // Recorded before the insert so that SaveVersion knows which key failed. An RNO still at 0
    // means the error came before numbering.
    tried = next;
    steps.insert(id, next);
    tx.commit();
    // Set after the commit, so a failing commit leaves the caller's key as it was.
    opened = next;
    return SaveResult::Saved;
}

}

SaveResult SaveVersion(const RecordKind& kind, qint64 id, RecordKey& opened, const SaveSteps& steps)
{
    // The numbers are the highest plus one, read without a lock: another
    // workstation may insert the same ones first. The key refuses the second
    // insert, and the whole save runs again with the next numbers.
    for (int attempt = 0;; ++attempt) {
        RecordKey tried;
        try {
            return SaveOnce(kind, id, opened, steps, tried);
        } catch (const DbError&) {
            // If the tried key is still free, the error had another cause and is passed on, as it
            // is after the eleventh run.
            if (attempt >= 10 || tried.rno == 0 || !KeyTaken(kind, id, tried))
                throw;
        }
    }
}

bool DeleteRow(const RecordKind& kind, qint64 id, const RecordKey& key) { return MarkCurrent(kind, id, key) > 0; }

QString StaleSaveMessage()
{
    return QStringLiteral("他の端末で修正または削除されたため登録できませんでした。\r\n一覧を表示し直してから操作してください。");
}

QString StaleDeleteMessage()
{
    return QStringLiteral("他の端末で修正または削除されたため削除できませんでした。\r\n一覧を表示し直してから操作してください。");
}
}
