#include "AccessLog.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "Session.h"
#include "UntDM.h"

#include <QTimer>
#include <deque>

namespace {
struct KeptRow {
    AccessLog::Access access;
    QDateTime at; // the hospital's wall time when it happened
};

struct Writer {
    std::deque<KeptRow> kept;
    int given = 0; // rows given up since the last RowsLost row
    bool writeScheduled = false;
    std::function<void(const QString&)> notice;
};

Writer& W()
{
    static Writer w;
    return w;
}

// A detail the database can store: no NUL, no broken character, at most
// kDetailLength characters.
QString Storable(const QString& text)
{
    QString s = QString::fromUtf8(text.toUtf8());
    s.remove(QChar(u'\0'));
    s.replace(QChar(0xFFFD), QLatin1Char('?'));
    if (s.size() > AccessLog::kDetailLength)
        s = s.left(AccessLog::kDetailLength - 1) + QStringLiteral("…");
    return s;
}

// One INSERT on the shared connection; the server fills the time, user and
// address. `at` is given only for a row written late. Throws DbError.
void Insert(const AccessLog::Access& a, const QDateTime& at)
{
    TKoruQuery q;
    q.Add(
        QStringLiteral("INSERT INTO \"KORU\".\"D_ACCESSLOG\" (\"USERID\", \"LOGKBN\", \"ID\", \"KNO\", \"VERNO\", \"DETAIL\","));
    q.Add(QStringLiteral(" \"CLDTM\") VALUES (:USERID, :LOGKBN, :ID, :KNO, :VERNO, :DETAIL,"));
    q.Add(QStringLiteral(" TO_TIMESTAMP(:CLDTM, 'YYYYMMDDHH24MISS'))"));
    const QString user = (a.userId.isEmpty() ? G().login.userId : a.userId).left(24);
    if (user.isEmpty())
        q.ParamNull(QStringLiteral("USERID"));
    else
        q.ParamStr(QStringLiteral("USERID"), Storable(user), 24);
    q.ParamInt(QStringLiteral("LOGKBN"), int(a.kind));
    if (a.patientId > 0)
        q.ParamInt64(QStringLiteral("ID"), a.patientId);
    else
        q.ParamNull(QStringLiteral("ID"));
    if (a.kno > 0) {
        q.ParamInt(QStringLiteral("KNO"), a.kno);
        q.ParamInt(QStringLiteral("VERNO"), a.verno);
    } else {
        q.ParamNull(QStringLiteral("KNO"));
        q.ParamNull(QStringLiteral("VERNO"));
    }
    const QString detail = Storable(a.detail);
    if (detail.isEmpty())
        q.ParamNull(QStringLiteral("DETAIL"));
    else
        q.ParamStr(QStringLiteral("DETAIL"), detail, AccessLog::kDetailLength);
    if (at.isValid())
        q.ParamDateTime(QStringLiteral("CLDTM"), at);
    else
        q.ParamNull(QStringLiteral("CLDTM"));
    q.ExecSQL();
}

// Writes the kept rows, oldest first; false when one could not be written
// (it stays kept with those after it).
bool WriteKeptRows()
{
    Writer& w = W();
    try {
        if (w.given > 0) {
            AccessLog::Access lost;
            lost.kind = AccessLog::Kind::RowsLost;
            lost.detail = QStringLiteral("接続断の間に保留した記録のうち%1件を保持できませんでした。").arg(w.given);
            Insert(lost, QDateTime());
            w.given = 0;
        }
        while (!w.kept.empty()) {
            Insert(w.kept.front().access, w.kept.front().at);
            w.kept.pop_front();
        }
    } catch (const DbError&) {
        return false;
    }
    return true;
}

void ScheduleWrite(int delayMs)
{
    Writer& w = W();
    if (w.writeScheduled)
        return;
    w.writeScheduled = true;
    QTimer::singleShot(delayMs, [] {
        W().writeScheduled = false;
        AccessLog::WriteKept();
    });
}

void Keep(const AccessLog::Access& access)
{
    Writer& w = W();
    if (dmMAIN && !dmMAIN->AfterReconnect) {
        // Rows kept while the server was away go out as soon as the data
        // module has reopened the connection, after the statement that
        // reopened it.
        dmMAIN->AfterReconnect = [] { ScheduleWrite(0); };
    }
    const QTimeZone zone = dmMAIN ? dmMAIN->HospitalZone() : QTimeZone::systemTimeZone();
    w.kept.push_back({access, QDateTime::currentDateTimeUtc().toTimeZone(zone)});
    while (int(w.kept.size()) > AccessLog::kKeptLimit) {
        w.kept.pop_front();
        ++w.given;
    }
}
}

const QVector<AccessLog::Kind>& AccessLog::Kinds()
{
    static const QVector<Kind> kinds
        = {Kind::SummaryRead, Kind::SummaryEdit, Kind::PatientRecords, Kind::PatientOpen, Kind::Print, Kind::Export, Kind::Import,
            Kind::LoginOk, Kind::LoginFailed, Kind::Logout, Kind::Backup, Kind::Restore, Kind::UserChange, Kind::RowsLost};
    return kinds;
}

QString AccessLog::KindText(Kind kind)
{
    switch (kind) {
    case Kind::SummaryRead:
        return QStringLiteral("サマリ参照");
    case Kind::SummaryEdit:
        return QStringLiteral("サマリ編集");
    case Kind::PatientRecords:
        return QStringLiteral("患者記録参照");
    case Kind::PatientOpen:
        return QStringLiteral("患者情報参照");
    case Kind::Print:
        return QStringLiteral("印刷");
    case Kind::Export:
        return QStringLiteral("出力");
    case Kind::Import:
        return QStringLiteral("取込");
    case Kind::LoginOk:
        return QStringLiteral("ログイン");
    case Kind::LoginFailed:
        return QStringLiteral("ログイン失敗");
    case Kind::Logout:
        return QStringLiteral("ログアウト");
    case Kind::Backup:
        return QStringLiteral("データベース退避");
    case Kind::Restore:
        return QStringLiteral("データベース復元");
    case Kind::UserChange:
        return QStringLiteral("ユーザー変更");
    case Kind::RowsLost:
        return QStringLiteral("記録欠落");
    }
    return QString();
}

QString AccessLog::KindText(int code)
{
    for (Kind k : Kinds())
        if (int(k) == code)
            return KindText(k);
    return QString::number(code);
}

namespace {
bool Write(const AccessLog::Access& access)
{
    using namespace AccessLog;
    const bool inTransaction = dmMAIN && dmMAIN->inTransaction();
    if (dmMAIN && !inTransaction && WriteKeptRows()) {
        try {
            Insert(access, QDateTime());
            return true;
        } catch (const DbError&) {
        }
    }
    Keep(access);
    // Kept only for the open transaction: written right after it, nothing
    // for the user to hear about.
    if (inTransaction) {
        ScheduleWrite(100);
        return false;
    }
    if (W().notice)
        W().notice(NotRecordedText);
    return false;
}
}

bool AccessLog::Record(Kind kind, qint64 patientId, int kno, int verno, const QString& detail)
{
    Access a;
    a.kind = kind;
    a.patientId = patientId;
    a.kno = kno;
    a.verno = verno;
    a.detail = detail;
    return Write(a);
}

bool AccessLog::RecordAs(const QString& userId, Kind kind, const QString& detail)
{
    Access a;
    a.kind = kind;
    a.detail = detail;
    a.userId = userId;
    return Write(a);
}

void AccessLog::WriteKept()
{
    Writer& w = W();
    if (w.kept.empty() && w.given == 0)
        return;
    if (!dmMAIN)
        return;
    // Statements inside an open transaction would be undone with it, and a
    // failed one would end it: the rows wait until it is over.
    if (dmMAIN->inTransaction()) {
        ScheduleWrite(100);
        return;
    }
    // While the server is still away the rows wait for the next reopening.
    if (dmMAIN->WasLost() || !dmMAIN->Connected())
        return;
    WriteKeptRows();
}

int AccessLog::KeptCount() { return int(W().kept.size()); }

void AccessLog::ForgetKept()
{
    W().kept.clear();
    W().given = 0;
}

void AccessLog::SetNotice(std::function<void(const QString&)> notice) { W().notice = std::move(notice); }
