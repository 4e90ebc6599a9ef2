// Lists read in rowsets through bound columns (see BlockReader).
#include "KoruQuery.h"
#include "KoruQueryDetail.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sqlext.h>

using namespace KoruQueryDetail;

namespace {
// A local date and time from its 14 digits, yyyyMMddHHmmss. Making one asks
// the C library for the zone's offset at that moment; a list holds the same
// few thousand days many times over, so each is made once per thread and
// copied after.
QDateTime LocalDateTime(QStringView digits)
{
    const auto make = [digits] {
        return QDateTime(QDate(digits.mid(0, 4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt()),
            QTime(digits.mid(8, 2).toInt(), digits.mid(10, 2).toInt(), digits.mid(12, 2).toInt()));
    };
    quint64 key = 0;
    for (const QChar ch : digits) {
        if (digits.size() != 14 || !ch.isDigit())
            return make();
        key = key * 10 + quint64(ch.unicode() - '0');
    }
    thread_local QHash<quint64, QDateTime> made;
    const auto it = made.constFind(key);
    if (it != made.cend())
        return *it;
    if (made.size() >= 100000)
        made.clear();
    return *made.insert(key, make());
}
}

void TKoruQuery::AddListSelect(const QVector<TListColumn>& columns)
{
    // Dates and times travel as their local digits: the session's zone is
    // the workstation's, where the driver would make its own of the offset.
    QStringList parts;
    for (const TListColumn& c : columns)
        parts << (c.type == TListColumn::DateTime
                ? QStringLiteral("TO_CHAR(%1, 'YYYYMMDDHH24MISS') AS \"%2\"").arg(c.expression, c.name)
                : QStringLiteral("%1 AS \"%2\"").arg(c.expression, c.name));
    Add(QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")));
    m_columns = columns;
}

QString TKoruQuery::PlainSelect(const QVector<TListColumn>& columns)
{
    QStringList parts;
    for (const TListColumn& c : columns)
        parts << QStringLiteral("%1 AS \"%2\"").arg(c.expression, c.name);
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
}

namespace {
// What the buffers of one rowset may take together; a rowset holds at most
// kMostRows rows.
constexpr SQLLEN kRowsetBytes = 4 << 20;
constexpr SQLULEN kMostRows = 1000;
// Characters bound for a text whose size the driver does not know (an
// expression, a TEXT column), and at most for any: a longer value is read
// whole on its own.
constexpr SQLULEN kUnknownTextChars = 256;
constexpr SQLULEN kMostTextChars = 4096;
constexpr SQLLEN kDigitsWidth = 32;

// Puts the statement back to reading one row at a time, unbound.
void Unbind(SQLHANDLE h)
{
    SQLFreeStmt(h, SQL_UNBIND);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
}
}

BlockReader::BlockReader(SQLHANDLE h, const QVector<TListColumn>& columns) : m_h(h)
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(h, &count)))
        throw DriverError(h);
    if (count != columns.size())
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("一覧の列の数が合いません。"));
    SQLLEN rowBytes = 0;
    m_columns.resize(size_t(count));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        Column& c = m_columns[size_t(i)];
        c.type = columns[i].type;
        if (c.type == TListColumn::Text) {
            SQLSMALLINT dataType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            // The driver wants room for the name, though only the size is used.
            SQLWCHAR name[128];
            SQLSMALLINT nameLength = 0;
            if (!SQL_SUCCEEDED(SQLDescribeColW(h, SQLUSMALLINT(i + 1), name, SQLSMALLINT(std::size(name)), &nameLength, &dataType,
                    &size, &digits, &nullable)))
                throw DriverError(h);
            // A character outside the BMP takes two units here.
            const SQLULEN chars = size > 0 && size < 8190 ? std::min<SQLULEN>(2 * size, kMostTextChars) : kUnknownTextChars;
            c.width = SQLLEN((chars + 1) * sizeof(SQLWCHAR));
        } else {
            c.width = c.type == TListColumn::DateTime ? kDigitsWidth : SQLLEN(sizeof(SQLBIGINT));
        }
        rowBytes += c.width + SQLLEN(sizeof(SQLLEN));
    }
    m_arraySize = std::clamp<SQLULEN>(SQLULEN(kRowsetBytes / std::max<SQLLEN>(rowBytes, 1)), 1, kMostRows);
    m_status.resize(m_arraySize);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        c.data.resize(size_t(c.width) * m_arraySize);
        c.indicator.resize(m_arraySize);
        const SQLSMALLINT cType = c.type == TListColumn::Text ? SQL_C_WCHAR
            : c.type == TListColumn::DateTime                 ? SQL_C_CHAR
                                                              : SQL_C_SBIGINT;
        if (!SQL_SUCCEEDED(SQLBindCol(h, SQLUSMALLINT(i + 1), cType, c.data.data(), c.width, c.indicator.data()))) {
            const DbError e = DriverError(h);
            Unbind(h);
            throw e;
        }
    }
    SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(m_arraySize), 0))) {
        const DbError e = DriverError(h);
        Unbind(h);
        throw e;
    }
}

BlockReader::~BlockReader() { Unbind(m_h); }

bool BlockReader::Next()
{
    if (++m_at < m_rows.size())
        return true;
    m_rows.clear();
    m_at = 0;
    return FetchRowset();
}

bool BlockReader::FetchRowset()
{
    if (m_done)
        return false;
    m_fetched = 0;
    const SQLRETURN r = SQLFetch(m_h);
    if (r == SQL_NO_DATA) {
        m_done = true;
        return false;
    }
    if (!SQL_SUCCEEDED(r))
        throw DriverError(m_h);
    m_rows.reserve(qsizetype(m_fetched));
    for (SQLULEN row = 0; row < m_fetched; ++row) {
        if (m_status[row] == SQL_ROW_NOROW)
            continue;
        if (m_status[row] == SQL_ROW_ERROR)
            throw DriverError(m_h);
        QVector<QVariant> values(qsizetype(m_columns.size()));
        for (size_t c = 0; c < m_columns.size(); ++c)
            values[qsizetype(c)] = Convert(m_columns[c], int(c), row);
        m_rows << std::move(values);
    }
    // A rowset shorter than asked for was the last.
    m_done = m_fetched < m_arraySize;
    return !m_rows.isEmpty();
}

QVariant BlockReader::Convert(Column& c, int column, SQLULEN row)
{
    const SQLLEN length = c.indicator[row];
    const char* at = c.data.data() + size_t(c.width) * row;
    if (length == SQL_NULL_DATA)
        return QVariant(QMetaType(c.type == TListColumn::Text ? QMetaType::QString
                : c.type == TListColumn::Int                  ? QMetaType::Int
                : c.type == TListColumn::Int64                ? QMetaType::LongLong
                                                              : QMetaType::QDateTime));
    switch (c.type) {
    case TListColumn::Int: {
        SQLBIGINT v;
        std::memcpy(&v, at, sizeof v);
        return QVariant(int(v));
    }
    case TListColumn::Int64: {
        SQLBIGINT v;
        std::memcpy(&v, at, sizeof v);
        return QVariant(qint64(v));
    }
    case TListColumn::DateTime: {
        const qsizetype n = std::min<qsizetype>(length, kDigitsWidth - 1);
        return LocalDateTime(QString::fromLatin1(at, n));
    }
    case TListColumn::Text:
        break;
    }
    // Longer than its buffer: the whole text, read for this row alone.
    if (length == SQL_NO_TOTAL || length > c.width - SQLLEN(sizeof(SQLWCHAR))) {
        if (!SQL_SUCCEEDED(SQLSetPos(m_h, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            throw DriverError(m_h);
        QString text;
        bool isNull = false;
        ReadText(m_h, SQLUSMALLINT(column + 1), text, isNull);
        return isNull ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    }
    if (length == 0)
        return QVariant(QStringLiteral(""));
    return QVariant(QString(reinterpret_cast<const QChar*>(at), qsizetype(length / SQLLEN(sizeof(SQLWCHAR)))));
}
