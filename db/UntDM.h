#pragma once
#include "DbError.h"
#include "SharedConnection.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTimeZone>
#include <functional>

// The data module: owns the one connection ADOCPOST that every window of the
// process shares, and the transaction state on it.
class TdmMAIN : public SharedConnection {
public:
    TdmMAIN();
    ~TdmMAIN();

    // Opens ADOCPOST by data source name as the given database user: the
    // client's application role, or an owner for the setup tool. Throws
    // ConnectSettingsRefused when the data source does not exist or the
    // server refused the user or password, else DbError.
    void Connect(const QString& dataSource, const QString& user, const QString& password);
    bool Connected() const override;
    void Disconnect();
    QSqlDatabase ADOCPOST() const;

    bool inTransaction() const override { return m_inTransaction; }
    bool ConnectionLost() override;
    bool WasLost() const override { return m_lost; }
    void Reconnect() override;
    void NoteServerReached() override { m_used.start(); }
    // Runs after every reopening that followed a lost connection, for work
    // kept on the workstation while the server was away (the access log's
    // rows). It runs before the statement that reopened the connection, so
    // it may only schedule that work, never run statements itself.
    std::function<void()> AfterReconnect;
    // The error a window shows for a failure on the connection: the
    // connection-lost text when the server is gone, else the driver's.
    static DbError ErrorOf(const QSqlError& e);

    // An attribute value in braces (a closing brace doubled), so a ";" in it
    // cannot add attributes.
    static QString QuoteOdbcValue(const QString& value);
    // ODBC reserves []{}(),;?*=!@\ in data source names; the driver reads a
    // user name as it stands, so the same holds for it.
    static bool IsValidDataSourceName(const QString& name);

    // The zone whose calendar the hospital's days belong to (M_SYSTEM code
    // 21, Asia/Tokyo when none is kept). The session runs in it, so every
    // stored date is read and written as the hospital's day whatever zone the
    // machine itself runs in, and wall times read from the server are the
    // hospital's.
    QTimeZone HospitalZone() const { return m_zone; }
    // Takes a changed zone setting into the open session. Throws DbError.
    void ApplyHospitalZone() { SetSessionTimeZone(); }

private:
    // Transactions are begun, committed and rolled back only through the
    // guard, so no path can leave one open.
    friend class TransactionGuard;
    void begin() override;
    void commit();
    void rollback() override;

    void SetSessionTimeZone();
    void SetSessionPlanning();
    // How long the connection may sit unused before a transaction first
    // checks that the server is still there.
    static constexpr qint64 kIdleBeforeCheckMs = 2000;
    bool m_inTransaction = false;
    bool m_lost = false;
    QElapsedTimer m_used;
    QTimeZone m_zone;
};

// The hospital's zone setting, kept in M_SYSTEM.
namespace HospitalZoneSetting {
inline constexpr int kSystemCode = 21;
inline constexpr const char* Default = "Asia/Tokyo";
}

// The process-wide data module (created at start-up, lives until the end).
extern TdmMAIN* dmMAIN;
