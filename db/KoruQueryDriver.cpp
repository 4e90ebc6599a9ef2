// Reading rows of one text straight from the driver: QSqlQuery's own
// reading copies a long text through several buffers for every row.
#include "KoruQuery.h"
#include "KoruQueryDetail.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <iterator>
#include <sqlext.h>

using namespace KoruQueryDetail;

SQLHANDLE KoruQueryDetail::StatementHandle(const QSqlQuery* q)
{
    const QVariant h = q->result() ? q->result()->handle() : QVariant();
    if (h.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(h.constData());
}

QString KoruQueryDetail::DiagnosticState(SQLHANDLE handle)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!handle || !SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, &native, nullptr, 0, &length)))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
}

DbError KoruQueryDetail::DriverError(SQLHANDLE handle)
{
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR message[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN r
        = SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, &native, message, SQLSMALLINT(std::size(message)), &length);
    QString text = SQL_SUCCEEDED(r) ? QString::fromUtf16(
                       reinterpret_cast<const char16_t*>(message), qMin<qsizetype>(length, qsizetype(std::size(message)) - 1))
                                    : QString();
    return SqlError(QSqlError(QString(), text.isEmpty() ? QStringLiteral("ODBC error") : text, QSqlError::StatementError));
}

void KoruQueryDetail::ReadText(SQLHANDLE h, SQLUSMALLINT column, QString& text, bool& isNull)
{
    text.clear();
    isNull = false;
    // A text longer than the buffer comes in parts, each but the last
    // filling it up to its terminator.
    SQLWCHAR part[4096];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN r = SQLGetData(h, column, SQL_C_WCHAR, part, sizeof part, &length);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            throw DriverError(h);
        if (length == SQL_NULL_DATA) {
            isNull = true;
            break;
        }
        const qsizetype capacity = qsizetype(std::size(part)) - 1;
        qsizetype n = length == SQL_NO_TOTAL ? capacity : qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), capacity);
        // A text holds no NUL, so the terminator ends what this part holds
        // if the driver filled less than all of it.
        n = std::find(part, part + n, SQLWCHAR(0)) - part;
        text.append(reinterpret_cast<const QChar*>(part), n);
        if (r == SQL_SUCCESS)
            break;
    }
    // An empty text is empty, not null, as QSqlQuery gives it.
    if (!isNull && text.isNull())
        text = QStringLiteral("");
}

void TKoruQuery::BeginRows()
{
    if (!m_columns.isEmpty() && m_query->isSelect()) {
        const SQLHANDLE h = StatementHandle(m_query);
        if (!h)
            throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("一覧を読み取れませんでした。"));
        m_block = std::make_unique<BlockReader>(h, m_columns);
        m_textStatement = nullptr;
        return;
    }
    const QSqlRecord rec = m_query->record();
    const bool oneText = m_query->isSelect() && rec.count() == 1 && rec.field(0).metaType().id() == QMetaType::QString;
    m_textStatement = oneText ? StatementHandle(m_query) : nullptr;
}

bool TKoruQuery::FetchTextRow()
{
    const SQLHANDLE h = m_textStatement;
    const SQLRETURN r = SQLFetch(h);
    if (r == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(r))
        throw DriverError(h);
    ReadText(h, 1, m_rowText, m_rowTextNull);
    return true;
}

QVariant TKoruQuery::CurrentValue(int column) const
{
    if (m_block)
        return m_block->Value(column);
    if (!m_textStatement)
        return m_query->value(column);
    return m_rowTextNull ? QVariant(QMetaType(QMetaType::QString)) : QVariant(m_rowText);
}
