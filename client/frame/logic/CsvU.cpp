#include "CsvU.h"

namespace {
// Every kind of line break as CR LF, so one replacement catches them all.
QString crLfBreaks(const QString& text)
{
    QString t = text;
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

QString enclosed(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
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
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return doubledQuotes(t);
}

QString CsvQuoted(const QString& text)
{
    return enclosed(doubledQuotes(text));
}

QString CsvQuoted(const QString& text, int maxBytes)
{
    return CsvQuoted(Cp932::LeftBytes(text, maxBytes));
}

QString CsvEscaped(const QString& text)
{
    return enclosed(CsvEscape(crLfBreaks(text)));
}

void TCsvFile::AddRow(const QStringList& fields, const QString& place)
{
    m_out.SetContext(place);
    m_out.AddLine(fields.join(QLatin1Char(',')));
}
