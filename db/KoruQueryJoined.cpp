// The joined-row format: a list's rows as one text each (or all of them as
// one), split back into typed values here.
#include "DbError.h"
#include "KoruQuery.h"

#include <QDateTime>
#include <QHash>

void TKoruQuery::AddJoinedSelect(const QVector<TJoinedColumn>& columns, RowLength length)
{
    // Every value as <characters>:<text>, a NULL as "~".
    QStringList parts;
    for (const TJoinedColumn& c : columns) {
        const QString text = c.type == TJoinedColumn::DateTime
            ? QStringLiteral("TO_CHAR(%1, 'YYYYMMDDHH24MISS')").arg(c.expression)
            : QStringLiteral("CAST(%1 AS TEXT)").arg(c.expression);
        parts << QStringLiteral("COALESCE(CHAR_LENGTH(%1) || ':' || %1, '~')").arg(text);
    }
    // The driver hands a short row over as VARCHAR in one piece of its own
    // size, where TEXT goes through a buffer of 8,190 characters cleared for
    // every row: a list of short rows reads about a third faster. Rows that
    // carry long texts read faster as TEXT.
    const QString row = parts.join(QStringLiteral(" || "));
    Add(QStringLiteral("SELECT ") + (length == RowLength::Short ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(row) : row)
        + QStringLiteral(" AS \"ROWTEXT\""));
    m_joined = columns;
    m_allInOne = length == RowLength::ShortAllInOne;
}

QString TKoruQuery::SentSql() const
{
    if (!m_allInOne)
        return Sql();
    // Without an order of its own the aggregate takes the rows in the order
    // the inner query gives them.
    return QStringLiteral("SELECT STRING_AGG(\"ROWTEXT\", '') AS \"ROWTEXT\" FROM (\n") + Sql()
        + QStringLiteral("\n) AS \"LISTROWS\"");
}

QString TKoruQuery::PlainSelect(const QVector<TJoinedColumn>& columns)
{
    QStringList parts;
    for (const TJoinedColumn& c : columns)
        parts << QStringLiteral("%1 AS \"%2\"").arg(c.expression, c.name);
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
}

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

QVector<QVariant> TKoruQuery::SplitJoinedRow(const QString& text) const
{
    qsizetype pos = 0;
    return SplitJoinedRow(text.constData(), text.size(), pos);
}

QVector<QVariant> TKoruQuery::SplitJoinedRow(const QChar* p, qsizetype n, qsizetype& pos) const
{
    QVector<QVariant> row(m_joined.size());
    const auto broken
        = [] { return DbError(QStringLiteral("EDatabaseError"), QStringLiteral("一覧の行を読み取れませんでした。")); };
    for (int c = 0; c < m_joined.size(); ++c) {
        const TJoinedColumn::Type type = m_joined[c].type;
        if (pos < n && p[pos] == QLatin1Char('~')) {
            ++pos;
            row[c] = QVariant(QMetaType(type == TJoinedColumn::Text ? QMetaType::QString
                    : type == TJoinedColumn::Int                    ? QMetaType::Int
                    : type == TJoinedColumn::Int64                  ? QMetaType::LongLong
                                                                    : QMetaType::QDateTime));
            continue;
        }
        qsizetype length = 0;
        while (pos < n && p[pos] >= QLatin1Char('0') && p[pos] <= QLatin1Char('9'))
            length = length * 10 + (p[pos++].unicode() - '0');
        if (pos >= n || p[pos] != QLatin1Char(':'))
            throw broken();
        const qsizetype start = ++pos;
        // The server counts characters; a character outside the BMP is two
        // UTF-16 units here.
        for (qsizetype k = 0; k < length; ++k) {
            if (pos >= n)
                throw broken();
            pos += (p[pos].isHighSurrogate() && pos + 1 < n) ? 2 : 1;
        }
        const QStringView value(p + start, pos - start);
        switch (type) {
        case TJoinedColumn::Text:
            row[c] = value.toString();
            break;
        case TJoinedColumn::Int:
            row[c] = value.toInt();
            break;
        case TJoinedColumn::Int64:
            row[c] = value.toLongLong();
            break;
        case TJoinedColumn::DateTime:
            row[c] = LocalDateTime(value);
            break;
        }
    }
    return row;
}

void TKoruQuery::ReadAllInOne()
{
    try {
        // No rows give no text at all.
        const QString text = Advance() ? CurrentValue(0).toString() : QString();
        qsizetype pos = 0;
        while (pos < text.size())
            m_allRows << SplitJoinedRow(text.constData(), text.size(), pos);
    } catch (...) {
        Close();
        throw;
    }
    m_readAllInOne = true;
    m_allRowAt = 0;
    m_eof = m_allRows.isEmpty();
}
