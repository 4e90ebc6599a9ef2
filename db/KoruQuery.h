#pragma once
#include "ListColumn.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace KoruQueryDetail {
class BlockReader;
}

// A result held on the workstation: field names and rows. Lists sort and
// search it without asking the server again.
struct TRowSet {
    QStringList fields;
    QVector<QVector<QVariant>> rows;

    int fieldIndex(const QString& name) const { return fields.indexOf(name); }
    QVariant value(int row, const QString& name) const
    {
        const int c = fieldIndex(name);
        return (c < 0 || row < 0 || row >= rows.size()) ? QVariant() : rows[row][c];
    }
    int rowCount() const { return rows.size(); }
};

// The query conventions of the system: SQL added line by line, values only as
// named parameters that carry a type and a size, a reading query tested for
// end of data before a field is read, and closed in every case. Errors are
// thrown as DbError.
class TKoruQuery {
public:
    explicit TKoruQuery(const QString& connectionName = QStringLiteral("ADOCPOST"));
    ~TKoruQuery();
    TKoruQuery(const TKoruQuery&) = delete;
    TKoruQuery& operator=(const TKoruQuery&) = delete;

    void Clear();
    TKoruQuery& Add(const QString& line);
    QString Sql() const { return m_lines.join(QLatin1Char('\n')); }
    // Adds "SELECT" with the columns of a list, which the result is read as:
    // many rows per call to the driver into buffers bound to the columns,
    // where a plain read costs a call per field and row. A long list reads
    // several times faster this way.
    void AddListSelect(const QVector<TListColumn>& columns);
    const QVector<TListColumn>& ListColumns() const { return m_columns; }
    // The same columns as a plain SELECT line, one field each, read value by
    // value.
    static QString PlainSelect(const QVector<TListColumn>& columns);

    // Text of at most `size` characters (as the column counts them); a longer
    // value, or one holding a NUL or an unpaired surrogate, is an error, never
    // cut or altered.
    void ParamStr(const QString& name, const QString& value, int size);
    void ParamInt(const QString& name, int value);
    void ParamInt64(const QString& name, qint64 value);
    void ParamDouble(const QString& name, double value);
    // A date as "yyyymmdd" (size 8); an invalid date travels as the zero date.
    void ParamDate(const QString& name, const QDate& value);
    // A date-time as "yyyymmddhhnnss" (size 14).
    void ParamDateTime(const QString& name, const QDateTime& value);
    void ParamNull(const QString& name);

    void Open();
    // Reads the result of the next Open() through a server cursor, `rows` at
    // a time, so a long list never sits whole in the driver's memory; every
    // other statement is read whole in one round trip. The cursor lives in a
    // transaction of its own, or in the one already open, until the last row
    // is read or the query is closed.
    void ReadInBatches(int rows = 5000) { m_batchRows = rows; }
    bool Eof() const { return m_eof; }
    void Next();
    bool IsNull(const QString& field) const;
    QVariant Field(const QString& field) const;
    QString AsString(const QString& field) const;
    int AsInteger(const QString& field) const;
    qint64 AsInt64(const QString& field) const;
    double AsFloat(const QString& field) const;
    QDate AsDate(const QString& field) const;
    QDateTime AsDateTime(const QString& field) const;
    // Reads every remaining row onto the workstation and closes the query.
    TRowSet FetchAll();
    // Reads at most `maxRows` further rows, with the field names; the query
    // closes after its last row, so Eof() tells whether more are to come.
    TRowSet FetchBatch(int maxRows);
    void Close();

    // Runs a writing statement; returns the number of rows affected.
    int ExecSQL();

    static QDate ZeroDate() { return QDate(1899, 12, 30); }
    static QString DateText(const QDate& d);

    // Forgets the statements kept prepared on the shared connection; called
    // whenever that connection closes, since they die with it.
    static void ForgetPreparedStatements();

private:
    void Prepare();
    // Forgets the statement and its result.
    void ResetStatement();
    // Prepares, binds (when `bind`) and executes `sql`; a failure is
    // returned, not thrown. With `keep`, a statement of the shared
    // connection stays prepared on the server for its next run; statements
    // that name a cursor are never run twice and are not kept.
    QSqlError Execute(const QString& sql, bool bind, bool keep);
    // One try of Execute: with `keep`, the statement is kept prepared once
    // done with, and one kept from before is taken when `wasKept` asks
    // whether there was one.
    QSqlError Run(const QSqlDatabase& db, const QString& sql, bool bind, bool keep, bool* wasKept);
    void OpenCursor();
    // Decides how the result just executed is read: a list's in rowsets,
    // a result of one text column each row from the driver directly.
    void BeginRows();
    // The driver's next row of such a result into m_rowText; false at the end.
    bool FetchTextRow();
    // The current row's value in `column`, however the result is read.
    QVariant CurrentValue(int column) const;
    // The next row; a cursor's next rows are fetched when its last ones are
    // used up.
    bool Advance();
    void FetchFromCursor();
    void CloseCursor();
    int FieldIndex(const QString& field) const;

    QString m_connection;
    QStringList m_lines;
    QHash<QString, QVariant> m_params;
    QSqlQuery* m_query = nullptr;
    // The SQL text m_query is kept prepared under when it is done with, and
    // the connection's life it was prepared in; empty when it is not kept.
    QString m_keptSql;
    quint64 m_keptGeneration = 0;
    // Field positions by name, worked out once per result.
    mutable QHash<QString, int> m_fieldIndex;
    bool m_eof = true;
    int m_batchRows = 0;
    // The cursor being read, if any: its name, whether it began the
    // transaction it lives in, how many rows its last FETCH gave so far.
    QString m_cursor;
    bool m_cursorOwnsTransaction = false;
    int m_cursorRows = 0;
    // The driver's statement (an ODBC handle) when each row is one text read
    // straight from it, which costs a third of reading it through QSqlQuery,
    // else null; and the current row's text.
    void* m_textStatement = nullptr;
    QString m_rowText;
    bool m_rowTextNull = false;
    // The columns of a list, and the reader of its result while it is read.
    QVector<TListColumn> m_columns;
    std::unique_ptr<KoruQueryDetail::BlockReader> m_block;
};
