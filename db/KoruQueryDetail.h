#pragma once
#include "DbError.h"
#include "ListColumn.h"

#include <QSqlError>
#include <QVariant>
#include <QVector>
#include <sql.h>
#include <vector>

class QSqlQuery;

// What the query layer's files share among themselves; not for its callers.
namespace KoruQueryDetail {
// A failed statement as the error callers see: the lost connection as such,
// anything else with the server's text.
DbError SqlError(const QSqlError& e);
// The driver's statement handle behind a query, or null.
SQLHANDLE StatementHandle(const QSqlQuery* q);
// The SQLSTATE of the first diagnostic of a failed call on `handle`.
QString DiagnosticState(SQLHANDLE handle);
// The driver's message for a failed call on `handle`, as an error of the
// statement, like the ones QSqlQuery reports.
DbError DriverError(SQLHANDLE handle);
// Reads the whole text of `column` of the current row; throws DbError.
void ReadText(SQLHANDLE h, SQLUSMALLINT column, QString& text, bool& isNull);

// Reads a list's result in rowsets: its columns bound to buffers the driver
// fills for many rows in one call (SQL_ATTR_ROW_ARRAY_SIZE), where reading
// value by value costs a call per field and row. A text longer than its
// buffer is read whole on its own. The statement is left as it was found
// (unbound, one row at a time) when the reader goes, since a kept statement
// is run again later.
class BlockReader {
public:
    // Binds the result just executed on `h` as `columns`; throws DbError.
    BlockReader(SQLHANDLE h, const QVector<TListColumn>& columns);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Moves to the next row, fetching the next rowset when this one is used
    // up; false after the last. Throws DbError.
    bool Next();
    const QVariant& Value(int column) const { return m_rows[m_at][column]; }
    QVector<QVariant> TakeRow() { return std::move(m_rows[m_at]); }

private:
    struct Column {
        TListColumn::Type type;
        SQLLEN width = 0; // bytes of one row's buffer
        std::vector<char> data;
        std::vector<SQLLEN> indicator;
    };
    bool FetchRowset();
    QVariant Convert(Column& c, int column, SQLULEN row);

    SQLHANDLE m_h;
    std::vector<Column> m_columns;
    SQLULEN m_arraySize = 1;
    SQLULEN m_fetched = 0;
    std::vector<SQLUSMALLINT> m_status;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_at = -1;
    bool m_done = false;
};
}
