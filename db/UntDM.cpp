#include "UntDM.h"
#include "ConnectFailure.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "StatementPlans.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

TdmMAIN* dmMAIN = nullptr;

TdmMAIN::TdmMAIN()
{
    if (!QSqlDatabase::contains(QLatin1String(kConnectionName)))
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(kConnectionName));
}

TdmMAIN::~TdmMAIN() { Disconnect(); }

QSqlDatabase TdmMAIN::ADOCPOST() const { return QSqlDatabase::database(QLatin1String(kConnectionName), false); }

QString TdmMAIN::QuoteOdbcValue(const QString& value)
{
    QString v = value;
    v.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

bool TdmMAIN::IsValidDataSourceName(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

void TdmMAIN::Connect(const QString& dataSource, const QString& user, const QString& password)
{
    QSqlDatabase db = ADOCPOST();
    if (db.isOpen())
        return;
    // The driver joins "DSN=" with the database name and ";UID=", ";PWD="
    // with the user and password as they are. A data source name and a user
    // name may not hold the characters that would end or open an attribute,
    // and the password travels in braces, so none of them can add attributes.
    if (!IsValidDataSourceName(dataSource))
        throw ConnectSettingsRefused(
            QStringLiteral("EOleException"), QStringLiteral("データソース名に使用できない文字が含まれています。"));
    if (!IsValidDataSourceName(user))
        throw ConnectSettingsRefused(
            QStringLiteral("EOleException"), QStringLiteral("ユーザー名に使用できない文字が含まれています。"));
    // Results come whole with their statement; long lists declare cursors
    // of their own (TKoruQuery::ReadInBatches). The driver's own cursors
    // would wrap every SELECT in further round trips and write its values
    // into the statement text; with prepared statements on the server every
    // value travels apart from the SQL, whatever the data source says.
    db.setDatabaseName(dataSource + QStringLiteral(";UseDeclareFetch=0;UseServerSidePrepare=1"));
    db.setUserName(user);
    TKoruQuery::ForgetPreparedStatements();
    // An empty password is left out, so the data source's own stored
    // password applies instead of an empty one.
    db.setPassword(password.isEmpty() ? QString() : QuoteOdbcValue(password));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        if (IsCredentialRefusal(e.databaseText()) || !DataSourceExists(dataSource))
            throw ConnectSettingsRefused(QStringLiteral("EOleException"), e.text());
        throw DbError(QStringLiteral("EOleException"), e.text());
    }
    m_inTransaction = false;
    m_lost = false;
    m_used.start();
    SetSessionTimeZone();
    SetSessionPlanning();
}

DbError TdmMAIN::ErrorOf(const QSqlError& e)
{
    if (IsConnectionLost(e))
        return DbError::ConnectionLost();
    return DbError(QStringLiteral("EOleException"), e.text());
}

SharedConnection* SharedConnection::Current() { return dmMAIN; }

bool TdmMAIN::ConnectionLost()
{
    m_lost = true;
    if (m_inTransaction)
        return false;
    Reconnect();
    return true;
}

void TdmMAIN::Reconnect()
{
    QSqlDatabase db = ADOCPOST();
    TKoruQuery::ForgetPreparedStatements();
    db.close();
    m_inTransaction = false;
    // The data source, user and password set at the first connect stay on
    // the connection object.
    // Reopening after a loss: unless the server refused the credentials,
    // it is still out of reach (stopped, restarting, or only a read-only
    // standby answering yet).
    if (!db.open()) {
        const QSqlError e = db.lastError();
        if (IsCredentialRefusal(e.text()))
            throw DbError(QStringLiteral("EOleException"), e.text());
        throw DbError::ConnectionLost();
    }
    m_lost = false;
    m_used.start();
    SetSessionTimeZone();
    SetSessionPlanning();
    if (AfterReconnect)
        AfterReconnect();
}

bool TdmMAIN::Connected() const { return ADOCPOST().isOpen(); }

void TdmMAIN::Disconnect()
{
    QSqlDatabase db = ADOCPOST();
    TKoruQuery::ForgetPreparedStatements();
    if (db.isOpen())
        db.close();
    m_inTransaction = false;
    m_lost = false;
}

void TdmMAIN::SetSessionPlanning()
{
    // The server plans a cursor for its first tenth unless told otherwise;
    // the query layer's cursors are read to their end, so their plans serve
    // the whole result as a plain query's would.
    //
    // Statements stay prepared for their next run (TKoruQuery), and from
    // the sixth run the server may keep one plan made without the values:
    // for a page that continues after the last key read, that plan reads
    // the whole table each time. Every run is planned for its own values.
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT SET_CONFIG('cursor_tuple_fraction', '1', FALSE) AS CTF,"
                         " SET_CONFIG('plan_cache_mode', '%1', FALSE) AS PCM")
              .arg(QLatin1String(kPlanEveryRun)));
    q.Open();
}

void TdmMAIN::SetSessionTimeZone()
{
    // Dates travel as 'yyyymmdd' texts and come back as the session zone's
    // wall time. A day of the hospital (a birth date, a discharge day) must
    // be the same day on a workstation, a server in UTC or a batch machine
    // abroad, so the session runs in the hospital's zone, not the machine's.
    QByteArray zoneId = HospitalZoneSetting::Default;
    // The setup tool's first run finds no settings table yet.
    TKoruQuery exists;
    exists.Add(QStringLiteral("SELECT CASE WHEN TO_REGCLASS('\"KORU\".\"M_SYSTEM\"') IS NULL THEN 0 ELSE 1 END AS N"));
    exists.Open();
    if (exists.AsInteger(QStringLiteral("N")) == 1) {
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT \"STR1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = :CODE"));
        q.ParamInt(QStringLiteral("CODE"), HospitalZoneSetting::kSystemCode);
        q.Open();
        const QByteArray stored = q.Eof() ? QByteArray() : q.AsString(QStringLiteral("STR1")).trimmed().toLatin1();
        if (!stored.isEmpty() && QTimeZone::isTimeZoneIdAvailable(stored))
            zoneId = stored;
    }
    m_zone = QTimeZone(zoneId);
    try {
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT SET_CONFIG('TimeZone', :TZ, FALSE) AS TZ"));
        q.ParamStr(QStringLiteral("TZ"), QString::fromLatin1(zoneId), 64);
        q.Open();
        return;
    } catch (const DbError&) {
    }
    // A zone the server does not know: today's offset in POSIX form, which
    // counts westward from UTC.
    const int west = -m_zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT SET_CONFIG('TimeZone', :TZ, FALSE) AS TZ"));
    q.ParamStr(QStringLiteral("TZ"),
        QStringLiteral("KORU%1%2:%3")
            .arg(west < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            .arg(qAbs(west) / 60, 2, 10, QLatin1Char('0'))
            .arg(qAbs(west) % 60, 2, 10, QLatin1Char('0')),
        64);
    q.Open();
}

void TdmMAIN::begin()
{
    // Starting a transaction does not reach the server, so a connection
    // that died while the workstation sat idle (a server restart, a
    // failover) would only show at the transaction's first statement, where
    // nothing may be retried: the first save after the server's return would
    // fail. A connection idle for a while is asked first, and reopened here
    // when it is gone.
    if (!m_lost && m_used.isValid() && m_used.hasExpired(kIdleBeforeCheckMs)) {
        QSqlQuery probe(ADOCPOST());
        if (!probe.exec(QStringLiteral("SELECT 1")) && IsConnectionLost(probe.lastError()))
            m_lost = true;
    }
    if (m_lost)
        Reconnect();
    QSqlDatabase db = ADOCPOST();
    bool ok = db.transaction();
    // Nothing ran in it yet, so a connection found lost here is reopened as
    // for a single statement.
    if (!ok && IsConnectionLost(db.lastError())) {
        Reconnect();
        ok = db.transaction();
    }
    if (!ok)
        throw ErrorOf(db.lastError());
    m_inTransaction = true;
}

void TdmMAIN::commit()
{
    QSqlDatabase db = ADOCPOST();
    const bool ok = db.commit();
    m_inTransaction = false;
    if (!ok) {
        const DbError error = ErrorOf(db.lastError());
        if (error.connectionLost())
            m_lost = true;
        // The server ends a transaction whose commit it refused, but the
        // driver stays in manual commit until the transaction is ended on its
        // side too; every later statement would then wait for a commit that
        // never comes.
        db.rollback();
        throw error;
    }
}

void TdmMAIN::rollback()
{
    if (!m_inTransaction)
        return;
    ADOCPOST().rollback();
    m_inTransaction = false;
}
