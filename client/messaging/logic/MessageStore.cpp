/*
 * Holds the SQL behind the message windows. A message is stored as one D_MESS row per recipient,
 * all with the same MESSNO, so single-row work goes by MESSNO and RUSERID together. Sender and
 * recipient each have a delete flag that hides the row from their own list, while KFLG records
 * that the recipient has read it. MarkRead and CancelUnread both require KFLG = 0 in their own
 * statement, which lets the database decide between a reader and a cancelling sender. Send is the
 * one place that opens a transaction, and takeNumber depends on it.
 */
#include "MessageStore.h"
#include "LikePattern.h"
#include "TransactionGuard.h"

namespace {
// Key of the transaction-scoped advisory lock that serialises the taking of
// message numbers ("KORUMESS" in ASCII).
constexpr qint64 kMessageNumberLock = 0x4B4F52554D455353LL;

// Binds the row key; the statement must already contain both the :MESSNO and :RUSERID
// placeholders.
void bindRow(TKoruQuery& q, int messno, const QString& ruserid)
{
    q.ParamInt(QStringLiteral("MESSNO"), messno);
    q.ParamStr(QStringLiteral("RUSERID"), ruserid, kUserIdSize);
}

// Returns the number of rows changed. `assignments` and `condition` become part of the SQL text,
// so pass only fixed strings, never user input; `condition` has to bring its own leading space and
// AND.
int setFlag(const QString& assignments, int messno, const QString& ruserid, const QString& condition = {})
{
    TKoruQuery q;
    q.Add(QStringLiteral("UPDATE \"KORU\".\"D_MESS\" SET ") + assignments);
    q.Add(QStringLiteral("WHERE \"MESSNO\" = :MESSNO AND \"RUSERID\" = :RUSERID") + condition);
    bindRow(q, messno, ruserid);
    return q.ExecSQL();
}

// Call only inside a transaction. The lock lasts until that transaction ends, so a second sender
// waits here and reads MAX after the first one's rows are in; outside a transaction it would be
// released at once and two senders could get the same number.
int takeNumber()
{
    {
        TKoruQuery lock;
        lock.Add(QStringLiteral("SELECT PG_ADVISORY_XACT_LOCK(:LOCKKEY) AS \"LOCKED\""));
        lock.ParamInt64(QStringLiteral("LOCKKEY"), kMessageNumberLock);
        lock.Open();
    }
    TKoruQuery q;
    // An empty table gives 0 + 1 = 1; a highest number of 41 gives 42.
    q.Add(QStringLiteral("SELECT COALESCE(MAX(\"MESSNO\"), 0) + 1 AS \"MESSNO\" FROM \"KORU\".\"D_MESS\""));
    q.Open();
    return q.AsInteger(QStringLiteral("MESSNO"));
}
}

namespace MessageStore {

TRowSet LoadList(const QString& userId, const MessageFilter& f)
{
    const bool inbox = f.view == MessageView::Inbox;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT D.*,"));
    // Builds the same key as MessageKey: message 42 to user A01 becomes 000042A01. The list window
    // uses it to find a row again after a reload, so the two forms must stay equal.
    q.Add(
        QStringLiteral(" CAST(LPAD(CAST(D.\"MESSNO\" AS VARCHAR), 6, '0') || TRIM(D.\"RUSERID\") AS VARCHAR(30)) AS \"SKEY\","));
    q.Add(QStringLiteral(" U.\"USERNM\","));
    q.Add(QStringLiteral(" CASE WHEN D.\"LBLKBN\" = 1 THEN '至急' ELSE '' END AS \"LBLMK\","));
    q.Add(QStringLiteral(" CASE D.\"KFLG\" WHEN 0 THEN '未読' WHEN 1 THEN '既読' ELSE '' END AS \"KMK\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_MESS\" D"));
    // USERNM is always the other party: the sender in the inbox, the recipient in the outbox. Each
    // view tests only its own delete flag, so a message deleted on one side stays listed on the
    // other. The LEFT JOIN keeps messages whose user is no longer in M_USER.
    if (inbox) {
        q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"SUSERID\""));
        q.Add(QStringLiteral("WHERE D.\"RUSERID\" = :USERID AND D.\"RDELFLG\" = 0"));
    } else {
        q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"RUSERID\""));
        q.Add(QStringLiteral("WHERE D.\"SUSERID\" = :USERID AND D.\"SDELFLG\" = 0"));
    }
    q.ParamStr(QStringLiteral("USERID"), userId, kUserIdSize);
    // In the outbox this selects messages their recipients have not read yet.
    if (f.unreadOnly)
        q.Add(QStringLiteral(" AND D.\"KFLG\" = 0"));
    const QString subject = f.subject.trimmed();
    // A filter of blanks only counts as no filter; the condition and its parameter are added
    // together or not at all.
    if (!subject.isEmpty()) {
        q.Add(QStringLiteral(" AND D.\"KENMEI\" LIKE :KENMEI"));
        q.ParamStr(QStringLiteral("KENMEI"), LikeContains(subject), LikePatternSize(kMessageSubjectSize));
    }
    const QString body = f.body.trimmed();
    if (!body.isEmpty()) {
        q.Add(QStringLiteral(" AND D.\"NAIYO\" LIKE :NAIYO"));
        q.ParamStr(QStringLiteral("NAIYO"), LikeContains(body), LikePatternSize(kMessageBodySize));
    }
    q.Add(QStringLiteral("ORDER BY D.\"MESSNO\" DESC"));
    q.Open();
    return q.FetchAll();
}

// The delete flags are not tested here, so a row is found as long as it exists. No result means
// the row is gone, which LoadMessage reports as a cancelled send.
std::optional<MessageRecord> Read(int messno, const QString& ruserid)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT D.*, R.\"USERNM\" AS \"RUSERNM\", S.\"USERNM\" AS \"SUSERNM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_MESS\" D"));
    // M_USER is joined twice because both names are needed; the aliases keep the two USERNM
    // columns apart.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" R ON R.\"USERID\" = D.\"RUSERID\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" S ON S.\"USERID\" = D.\"SUSERID\""));
    q.Add(QStringLiteral("WHERE D.\"MESSNO\" = :MESSNO AND D.\"RUSERID\" = :RUSERID"));
    bindRow(q, messno, ruserid);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    MessageRecord m;
    m.messno = q.AsInteger(QStringLiteral("MESSNO"));
    m.ruserid = q.AsString(QStringLiteral("RUSERID"));
    m.rusernm = q.AsString(QStringLiteral("RUSERNM"));
    m.suserid = q.AsString(QStringLiteral("SUSERID"));
    m.susernm = q.AsString(QStringLiteral("SUSERNM"));
    m.sdtm = q.AsDateTime(QStringLiteral("SDTM"));
    m.kenmei = q.AsString(QStringLiteral("KENMEI"));
    m.naiyo = q.AsString(QStringLiteral("NAIYO"));
    m.lblkbn = q.AsInteger(QStringLiteral("LBLKBN"));
    m.kflg = q.AsInteger(QStringLiteral("KFLG"));
    return m;
}

// True only for the call that changed the flag from 0 to 1. A repeated opening changes no row and
// returns false.
bool MarkRead(int messno, const QString& ruserid)
{
    return setFlag(QStringLiteral("\"KFLG\" = 1"), messno, ruserid, QStringLiteral(" AND \"KFLG\" = 0")) > 0;
}

void MarkRecipientDeleted(int messno, const QString& ruserid)
{
    setFlag(QStringLiteral("\"RDELFLG\" = 1, \"RDELDTM\" = DATE_TRUNC('second', NOW())"), messno, ruserid);
}

void MarkSenderDeleted(int messno, const QString& ruserid)
{
    setFlag(QStringLiteral("\"SDELFLG\" = 1, \"SDELDTM\" = DATE_TRUNC('second', NOW())"), messno, ruserid);
}

// The test and the delete are one statement, so the message cannot be read in between. False means
// it was already read or the row is gone, and nothing was removed.
bool CancelUnread(int messno, const QString& ruserid)
{
    TKoruQuery q;
    q.Add(QStringLiteral("DELETE FROM \"KORU\".\"D_MESS\""));
    q.Add(QStringLiteral("WHERE \"MESSNO\" = :MESSNO AND \"RUSERID\" = :RUSERID AND \"KFLG\" = 0"));
    bindRow(q, messno, ruserid);
    return q.ExecSQL() > 0;
}

int Send(const MessageDraft& d)
{
    TransactionGuard tx(TransactionGuard::Mode::Busy);
    // Taken after the transaction has begun, since the number lock lives only as long as the
    // transaction.
    const int messno = takeNumber();
    // With recipients A01 and B02 and number 42 this writes the rows 42/A01 and 42/B02, which are
    // then read and deleted separately.
    for (const QString& recipient : d.recipients) {
        TKoruQuery q;
        q.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_MESS\" (\"MESSNO\", \"RUSERID\", \"SUSERID\", \"SDTM\", \"KENMEI\","));
        q.Add(QStringLiteral(" \"NAIYO\", \"LBLKBN\", \"KFLG\", \"KDTM\", \"RDELFLG\", \"RDELDTM\", \"SDELFLG\", \"SDELDTM\")"));
        // NOW() is the start time of the transaction in PostgreSQL, so all recipients get the same
        // SDTM.
        q.Add(QStringLiteral("VALUES (:MESSNO, :RUSERID, :SUSERID, DATE_TRUNC('second', NOW()), :KENMEI,"));
        q.Add(QStringLiteral(" :NAIYO, :LBLKBN, 0, TO_TIMESTAMP(:KDTM, 'YYYYMMDD'), 0, TO_TIMESTAMP(:RDELDTM, 'YYYYMMDD'),"));
        q.Add(QStringLiteral(" 0, TO_TIMESTAMP(:SDELDTM, 'YYYYMMDD'))"));
        bindRow(q, messno, recipient);
        q.ParamStr(QStringLiteral("SUSERID"), d.senderId, kUserIdSize);
        q.ParamStr(QStringLiteral("KENMEI"), d.subject, kMessageSubjectSize);
        q.ParamStr(QStringLiteral("NAIYO"), BodyToStore(d.body), kMessageBodySize);
        q.ParamInt(QStringLiteral("LBLKBN"), d.urgent ? 1 : 0);
        // The read and delete times have not happened yet; they are stored as the ZeroDate value
        // instead of NULL.
        for (const char* empty : {"KDTM", "RDELDTM", "SDELDTM"})
            q.ParamDate(QLatin1String(empty), TKoruQuery::ZeroDate());
        q.ExecSQL();
    }
    tx.commit();
    return messno;
}

TRowSet LoadRecipients(const RecipientFilter& f)
{
    TKoruQuery q;
    // Every column the picker may show; never the password.
    q.Add(QStringLiteral("SELECT U.\"USERID\", U.\"USERKANA\", U.\"USERNM\", U.\"JTYP\", U.\"YSTRDTE\", U.\"YENDDTE\","));
    q.Add(QStringLiteral(" CAST(CASE U.\"JTYP\" WHEN 0 THEN '医師' WHEN 1 THEN 'ＤＣ' WHEN 9 THEN 'その他' ELSE '' END"));
    q.Add(QStringLiteral("  AS VARCHAR(3)) AS \"JTYPNM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\" U"));
    // Both ends are included. Comparing as text works because eight digits in year, month, day
    // order sort like the dates themselves; the parameter must keep the same format.
    q.Add(QStringLiteral("WHERE :TODAY BETWEEN TO_CHAR(U.\"YSTRDTE\", 'YYYYMMDD') AND TO_CHAR(U.\"YENDDTE\", 'YYYYMMDD')"));
    q.ParamStr(QStringLiteral("TODAY"), f.today.toString(QStringLiteral("yyyyMMdd")), 8);
    // 0 is a real job type (医師), so only a negative value means no filter.
    if (f.jtyp >= 0) {
        q.Add(QStringLiteral(" AND U.\"JTYP\" = :JTYP"));
        q.ParamInt(QStringLiteral("JTYP"), f.jtyp);
    }
    const QString kana = f.kana.trimmed();
    if (!kana.isEmpty()) {
        q.Add(QStringLiteral(" AND U.\"USERKANA\" LIKE :USERKANA"));
        q.ParamStr(QStringLiteral("USERKANA"), LikeContains(kana), LikePatternSize(64));
    }
    q.Open();
    return q.FetchAll();
}
}

void MessageStore::CountUnread(const QString& userId, int* count, int* urgent)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\","));
    q.Add(QStringLiteral(" SUM(CASE WHEN \"LBLKBN\" = 1 THEN 1 ELSE 0 END) AS \"SIKYU\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_MESS\""));
    // The same conditions as the inbox list with only unread messages shown, so the count agrees
    // with that list when no search text is set. Urgent messages are included in `count` as well.
    q.Add(QStringLiteral("WHERE \"RUSERID\" = :RUSERID AND \"RDELFLG\" = 0 AND \"KFLG\" = 0"));
    q.ParamStr(QStringLiteral("RUSERID"), userId, 24);
    q.Open();
    if (!q.Eof()) {
        *count = q.AsInteger(QStringLiteral("CNT"));
        *urgent = q.AsInteger(QStringLiteral("SIKYU"));
    }
}
