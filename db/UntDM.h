#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The data module: owns the one connection ADOCPOST that every window of the
// process shares, and the transaction state on it.
class TdmMAIN {
public:
    static constexpr const char* kConnectionName = "ADOCPOST";

    TdmMAIN();
    ~TdmMAIN();

    // Opens ADOCPOST by data source name as the given database user: the
    // client's application role, or an owner for the setup tool. Throws
    // ConnectSettingsRefused when the data source does not exist or the
    // server refused the user or password, else DbError.
    void Connect(const QString& dataSource, const QString& user, const QString& password);
    bool Connected() const;
    void Disconnect();
    QSqlDatabase ADOCPOST() const;

    bool inTransaction() const { return m_inTransaction; }
    void begin();
    void commit();
    void rollback();

    // An attribute value in braces (a closing brace doubled), so a ";" in it
    // cannot add attributes.
    static QString QuoteOdbcValue(const QString& value);
    // ODBC reserves []{}(),;?*=!@\ in data source names; the driver reads a
    // user name as it stands, so the same holds for it.
    static bool IsValidDataSourceName(const QString& name);

private:
    void SetSessionTimeZone();
    bool m_inTransaction = false;
};

// The process-wide data module (created at start-up, lives until the end).
extern TdmMAIN* dmMAIN;
