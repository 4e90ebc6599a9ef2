#include "KoruQuery.h"
#include "DbError.h"
#include "KoruQueryDetail.h"
#include "PreparedStatements.h"
#include "QueryTime.h"
#include "SharedConnection.h"
#include "StoredText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <iterator>
#include <limits>
#include <sql.h>
#include <sqlext.h>

using namespace KoruQueryDetail;

namespace {
thread_local qint64 t_spentNs = 0;
thread_local int t_depth = 0;

// Counts the time of the outermost call of the query layer on this thread.
class InQueryLayer {
public:
    InQueryLayer()
    {
        if (t_depth++ == 0)
            m_clock.start();
    }
    ~InQueryLayer()
    {
        if (--t_depth == 0)
            t_spentNs += m_clock.nsecsElapsed();
    }
    InQueryLayer(const InQueryLayer&) = delete;
    InQueryLayer& operator=(const InQueryLayer&) = delete;

private:
    QElapsedTimer m_clock;
};

// The process's shared connection (the data module), nullptr before there
// is one.
SharedConnection* shared() { return SharedConnection::Current(); }

}

DbError KoruQueryDetail::SqlError(const QSqlError& e)
{
    if (SharedConnection::IsConnectionLost(e))
        return DbError::ConnectionLost();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text();
    return DbError(QStringLiteral("EOleException"), text);
}

qint64 QueryTime::SpentNs() { return t_spentNs; }

void TKoruQuery::ForgetPreparedStatements() { PreparedStatements::Instance().Forget(); }

TKoruQuery::TKoruQuery(const QString& connectionName) : m_connection(connectionName) { }

TKoruQuery::~TKoruQuery() { Close(); }

void TKoruQuery::Clear()
{
    Close();
    m_lines.clear();
    m_params.clear();
    m_columns.clear();
}

TKoruQuery& TKoruQuery::Add(const QString& line)
{
    m_lines << line;
    return *this;
}

void TKoruQuery::ParamStr(const QString& name, const QString& value, int size)
{
    if (HasUnstorableCharacter(value))
        throw DbError::UnstorableText(name);
    if (CharacterCount(value) > size)
        throw DbError(
            QStringLiteral("EDatabaseError"), QStringLiteral("パラメータ %1 の値が %2 文字を超えています。").arg(name).arg(size));
    m_params.insert(name, value.isNull() ? QString(QLatin1String("")) : value);
}

void TKoruQuery::ParamInt(const QString& name, int value) { m_params.insert(name, QVariant::fromValue<int>(value)); }

void TKoruQuery::ParamInt64(const QString& name, qint64 value) { m_params.insert(name, QVariant::fromValue<qint64>(value)); }

void TKoruQuery::ParamDouble(const QString& name, double value) { m_params.insert(name, QVariant::fromValue<double>(value)); }

QString TKoruQuery::DateText(const QDate& d) { return (d.isValid() ? d : ZeroDate()).toString(QStringLiteral("yyyyMMdd")); }

void TKoruQuery::ParamDate(const QString& name, const QDate& value) { ParamStr(name, DateText(value), 8); }

void TKoruQuery::ParamDateTime(const QString& name, const QDateTime& value)
{
    ParamStr(name, value.toString(QStringLiteral("yyyyMMddHHmmss")), 14);
}

void TKoruQuery::ParamNull(const QString& name) { m_params.insert(name, QVariant(QMetaType(QMetaType::QString))); }

void TKoruQuery::ResetStatement()
{
    // A statement that failed is not kept: the server may have dropped it.
    if (m_query && !m_keptSql.isEmpty() && !m_query->lastError().isValid())
        PreparedStatements::Instance().Give(m_keptSql, m_query, m_keptGeneration);
    else
        delete m_query;
    m_query = nullptr;
    m_keptSql.clear();
    m_fieldIndex.clear();
    // Unbinds the statement before it is kept for its next run.
    m_block.reset();
    m_textStatement = nullptr;
    m_rowText.clear();
    m_eof = true;
}

QSqlError TKoruQuery::Execute(const QString& sql, bool bind, bool keep)
{
    ResetStatement();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen() && shared() && m_connection == QLatin1String(SharedConnection::kConnectionName) && shared()->WasLost()
        && !shared()->inTransaction()) {
        shared()->Reconnect();
        db = QSqlDatabase::database(m_connection, false);
    }
    if (!db.isOpen())
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("データベースに接続されていません。"));
    // Only the shared connection's life is known here.
    keep = keep && m_connection == QLatin1String(SharedConnection::kConnectionName);
    bool wasKept = false;
    QSqlError e = Run(db, sql, bind, keep, &wasKept);
    // A kept statement the server no longer accepts as it was prepared (a
    // table or type it names was dropped and made anew, or its result
    // changed) is prepared afresh, once. The driver rolls a failed statement
    // back on its own, so a transaction it ran in goes on.
    if (e.isValid() && wasKept && !SharedConnection::IsConnectionLost(e))
        e = Run(db, sql, bind, keep, nullptr);
    return e;
}

QSqlError TKoruQuery::Run(const QSqlDatabase& db, const QString& sql, bool bind, bool keep, bool* wasKept)
{
    ResetStatement();
    PreparedStatements& prepared = PreparedStatements::Instance();
    const quint64 generation = prepared.Generation();
    m_query = keep && wasKept ? prepared.Take(sql) : nullptr;
    if (wasKept)
        *wasKept = m_query != nullptr;
    if (!m_query) {
        m_query = new QSqlQuery(db);
        m_query->setForwardOnly(true);
        if (!m_query->prepare(sql))
            return m_query->lastError();
    }
    if (bind)
        for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
            m_query->bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!m_query->exec())
        return m_query->lastError();
    if (shared() && m_connection == QLatin1String(SharedConnection::kConnectionName))
        shared()->NoteServerReached();
    if (keep) {
        m_keptSql = sql;
        m_keptGeneration = generation;
    }
    return QSqlError();
}

void TKoruQuery::Prepare()
{
    Close();
    QSqlError e = Execute(Sql(), true, true);
    // A connection lost since the last statement (a server restart) is
    // reopened once and the statement run again, unless a transaction was
    // open on it: its earlier statements are gone with the connection.
    if (e.isValid() && shared() && m_connection == QLatin1String(SharedConnection::kConnectionName)
        && SharedConnection::IsConnectionLost(e)) {
        Close();
        if (shared()->ConnectionLost())
            e = Execute(Sql(), true, true);
    }
    if (e.isValid()) {
        DbError error = SqlError(e);
        error.setSqlState(m_query ? DiagnosticState(StatementHandle(m_query)) : QString());
        throw error;
    }
}

void TKoruQuery::Open()
{
    const InQueryLayer timed;
    // A cursor needs the one connection whose transactions are known here.
    if (m_batchRows > 0 && shared() && m_connection == QLatin1String(SharedConnection::kConnectionName)) {
        OpenCursor();
        return;
    }
    Prepare();
    BeginRows();
    m_eof = !Advance();
}

void TKoruQuery::OpenCursor()
{
    static int serial = 0;
    Close();
    for (int attempt = 0;; ++attempt) {
        m_cursorOwnsTransaction = !shared()->inTransaction();
        if (m_cursorOwnsTransaction)
            shared()->begin();
        m_cursor = QStringLiteral("koru_rows_%1").arg(++serial);
        // The session plans cursors for their whole result.
        const QSqlError e
            = Execute(QStringLiteral("DECLARE ") + m_cursor + QStringLiteral(" NO SCROLL CURSOR FOR ") + Sql(), true, false);
        if (!e.isValid())
            break;
        // A connection lost since the last statement is reopened once and
        // the cursor declared again, as for a single statement; inside a
        // transaction of the caller's nothing is retried.
        const bool retry = attempt == 0 && m_cursorOwnsTransaction && SharedConnection::IsConnectionLost(e);
        Close();
        if (!retry || !shared()->ConnectionLost())
            throw SqlError(e);
    }
    try {
        FetchFromCursor();
    } catch (...) {
        Close();
        throw;
    }
}

void TKoruQuery::FetchFromCursor()
{
    const QSqlError e = Execute(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_batchRows).arg(m_cursor), false, false);
    if (e.isValid())
        throw SqlError(e);
    BeginRows();
    m_cursorRows = 0;
    m_eof = !Advance();
}

bool TKoruQuery::Advance()
{
    if (m_block ? m_block->Next() : m_textStatement ? FetchTextRow() : m_query->next()) {
        ++m_cursorRows;
        return true;
    }
    if (!m_block && !m_textStatement && m_query->lastError().isValid())
        throw SqlError(m_query->lastError());
    if (m_cursor.isEmpty())
        return false;
    // A FETCH that gave fewer rows than asked for was the last.
    if (m_cursorRows < m_batchRows) {
        CloseCursor();
        return false;
    }
    FetchFromCursor();
    return !m_eof;
}

void TKoruQuery::CloseCursor()
{
    if (m_cursor.isEmpty())
        return;
    ResetStatement();
    const QString cursor = m_cursor;
    m_cursor.clear();
    // Ending the transaction closes the cursor; in the caller's transaction
    // it is closed by name. The cursor only read, so ending its own
    // transaction cannot lose anything; a failure here is not the reader's.
    if (m_cursorOwnsTransaction) {
        shared()->rollback();
    } else if (shared()->inTransaction()) {
        const QSqlError e = Execute(QStringLiteral("CLOSE ") + cursor, false, false);
        Q_UNUSED(e);
        ResetStatement();
    }
    m_cursorOwnsTransaction = false;
}

void TKoruQuery::Next()
{
    const InQueryLayer timed;
    if (m_query && !m_eof)
        m_eof = !Advance();
}

int TKoruQuery::FieldIndex(const QString& field) const
{
    if (!m_query || m_eof)
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("データがありません。"));
    if (m_fieldIndex.isEmpty()) {
        // A list's fields are the columns it was built from.
        if (!m_columns.isEmpty()) {
            for (int c = m_columns.size() - 1; c >= 0; --c)
                m_fieldIndex.insert(m_columns[c].name.toUpper(), c);
        } else {
            const QSqlRecord rec = m_query->record();
            for (int c = rec.count() - 1; c >= 0; --c)
                m_fieldIndex.insert(rec.fieldName(c).toUpper(), c);
        }
    }
    const int i = m_fieldIndex.value(field.toUpper(), -1);
    if (i < 0)
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("フィールド %1 が見つかりません。").arg(field));
    return i;
}

QVariant TKoruQuery::Field(const QString& field) const
{
    const InQueryLayer timed;
    return CurrentValue(FieldIndex(field));
}

bool TKoruQuery::IsNull(const QString& field) const { return Field(field).isNull(); }

QString TKoruQuery::AsString(const QString& field) const { return Field(field).toString(); }

int TKoruQuery::AsInteger(const QString& field) const { return Field(field).toInt(); }

qint64 TKoruQuery::AsInt64(const QString& field) const { return Field(field).toLongLong(); }

double TKoruQuery::AsFloat(const QString& field) const { return Field(field).toDouble(); }

QDate TKoruQuery::AsDate(const QString& field) const { return AsDateTime(field).date(); }

QDateTime TKoruQuery::AsDateTime(const QString& field) const
{
    const QVariant v = Field(field);
    if (v.isNull())
        return QDateTime(ZeroDate(), QTime(0, 0));
    return v.toDateTime();
}

TRowSet TKoruQuery::FetchAll() { return FetchBatch(std::numeric_limits<int>::max()); }

TRowSet TKoruQuery::FetchBatch(int maxRows)
{
    const InQueryLayer timed;
    TRowSet set;
    if (!m_query)
        return set;
    if (m_block) {
        for (const TListColumn& c : m_columns)
            set.fields << c.name;
        while (!m_eof && set.rows.size() < maxRows) {
            set.rows << m_block->TakeRow();
            m_eof = !Advance();
        }
        if (m_eof)
            Close();
        return set;
    }
    const QSqlRecord rec = m_query->record();
    const int columns = rec.count();
    for (int i = 0; i < columns; ++i)
        set.fields << rec.fieldName(i).toUpper();
    while (!m_eof && set.rows.size() < maxRows) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = CurrentValue(i);
        set.rows << std::move(row);
        m_eof = !Advance();
    }
    if (m_eof)
        Close();
    return set;
}

void TKoruQuery::Close()
{
    const InQueryLayer timed;
    CloseCursor();
    ResetStatement();
}

int TKoruQuery::ExecSQL()
{
    const InQueryLayer timed;
    Prepare();
    const int n = m_query->numRowsAffected();
    Close();
    return n;
}
