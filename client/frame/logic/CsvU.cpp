/*
 * Writes CSV fields by two routes meant to give the same text: functions returning a string per
 * field, and TCsvLine, which appends fields to one buffer. Each TCsvLine field starts through
 * Next, which puts the comma and notes where the field begins; Fields later cuts the buffer at
 * those starts. A finished row of either kind goes through TCsvFile to its writer, after the place
 * it comes from.
 */
#include "CsvU.h"
#include "CommonU.h"

#include <charconv>

namespace {
// Every kind of line break as CR LF, so one replacement catches them all.
QString crLfBreaks(const QString& text)
{
    QString t = text;
    // Pairs shrink to LF first; otherwise the CR of a pair would become a second LF and one break
    // would count as two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString doubledQuotes(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return t;
}

QString enclosed(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
}

QString CsvField(const QString& text, const QString& replacement)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    QString t = crLfBreaks(trimmed);
    t.replace(QStringLiteral("\r\n"), replacement);
    t.replace(QLatin1Char(','), replacement);
    return t;
}

QString CsvEscape(const QString& text)
{
    QString t = text;
    // Only the CR LF pair is replaced here, so CsvEscaped passes its text through crLfBreaks first
    // to catch a lone CR or LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return doubledQuotes(t);
}

QString CsvQuoted(const QString& text) { return enclosed(doubledQuotes(text)); }

QString CsvQuoted(const QString& text, int maxBytes) { return CsvQuoted(Cp932::LeftBytes(text, maxBytes)); }

QString CsvEscaped(const QString& text) { return enclosed(CsvEscape(crLfBreaks(text))); }

void TCsvFile::AddRow(const QStringList& fields, const QString& place)
{
    m_out.SetContext(place);
    m_out.AddLine(fields.join(QLatin1Char(',')));
}

void TCsvLine::Clear()
{
    m_text.truncate(0);
    m_starts.resize(0);
}

void TCsvLine::Next()
{
    // Tests the starts, not the text: after an empty first field the text is still empty, yet the
    // comma is due. An empty Bare and then Number(5) give ",5".
    if (!m_starts.isEmpty())
        m_text += QLatin1Char(',');
    m_starts << m_text.size();
}

TCsvLine& TCsvLine::Bare(QStringView field)
{
    Next();
    m_text += field;
    return *this;
}

TCsvLine& TCsvLine::Number(qint64 n)
{
    Next();
    // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars has room for any
    // value.
    char digits[24];
    m_text += QLatin1StringView(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    return *this;
}

TCsvLine& TCsvLine::Date(const QDate& d)
{
    // Four-digit years written by hand; anything else as the shared helper does.
    if (d.isValid() && d.year() >= 1900 && d.year() <= 9999) {
        Next();
        const int y = d.year(), m = d.month(), day = d.day();
        const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '/',
            char('0' + m / 10), char('0' + m % 10), '/', char('0' + day / 10), char('0' + day % 10)};
        m_text += QLatin1StringView(text, 10);
        return *this;
    }
    return Bare(DateText(d));
}

void TCsvLine::AddDoubled(QStringView text)
{
    for (qsizetype from = 0;;) {
        const qsizetype quote = text.indexOf(QLatin1Char('"'), from);
        if (quote < 0) {
            m_text += text.mid(from);
            return;
        }
        m_text += text.mid(from, quote + 1 - from);
        m_text += QLatin1Char('"');
        from = quote + 1;
    }
}

TCsvLine& TCsvLine::Quoted(QStringView text)
{
    Next();
    m_text += QLatin1Char('"');
    AddDoubled(text);
    m_text += QLatin1Char('"');
    return *this;
}

TCsvLine& TCsvLine::QuotedField(QStringView text, QStringView replacement)
{
    // Each line break (CR LF, a lone CR or a lone LF) and each comma becomes
    // the replacement, quotes are doubled, all in one pass.
    const QStringView t = text.trimmed();
    Next();
    m_text += QLatin1Char('"');
    const QChar* p = t.constData();
    const qsizetype n = t.size();
    qsizetype run = 0; // start of the characters not yet copied
    // With a blank as replacement, a,"b becomes "a ""b": the run a is copied, the comma gives the
    // blank, the quote is doubled, and the tail b follows after the loop.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n' && c != u',' && c != u'"')
            continue;
        m_text += t.mid(run, i - run);
        if (c == u'"') {
            m_text += QLatin1StringView("\"\"");
        } else {
            // The replacement's own quotes are doubled too, since it ends up inside the quoted
            // field.
            AddDoubled(replacement);
            if (c == u'\r' && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
                ++i;
        }
        run = i + 1;
    }
    m_text += t.mid(run);
    m_text += QLatin1Char('"');
    return *this;
}

QStringList TCsvLine::Fields() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_starts.size(); ++i) {
        // A field ends one before the next start, at the comma: in 12,"a,b" the starts are 0 and
        // 3, so the first field is 2 long and the quoted comma splits nothing.
        const qsizetype end = i + 1 < m_starts.size() ? m_starts[i + 1] - 1 : m_text.size();
        out << m_text.mid(m_starts[i], end - m_starts[i]);
    }
    return out;
}

void TCsvFile::AddLine(const TCsvLine& line, const QString& place)
{
    m_out.SetContext(place);
    m_out.AddLine(line.Text());
}
