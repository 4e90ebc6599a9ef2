#include "FhirValues.h"
#include "Onset.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace FhirValues {
using J = QJsonObject;
using A = QJsonArray;

// ---- values ----

J Coding(const QString& system, const QString& code, const QString& display)
{
    J c{{QStringLiteral("system"), system}, {QStringLiteral("code"), code}};
    if (!display.isEmpty())
        c.insert(QStringLiteral("display"), display);
    return c;
}

J Concept(const J& coding, const QString& text)
{
    J c{{QStringLiteral("coding"), A{coding}}};
    if (!text.isEmpty())
        c.insert(QStringLiteral("text"), text);
    return c;
}

J TextConcept(const QString& text) { return J{{QStringLiteral("text"), text}}; }

J Ref(const QString& fullUrl) { return J{{QStringLiteral("reference"), fullUrl}}; }

J Identifier(const QString& system, const QString& value)
{
    return J{{QStringLiteral("system"), system}, {QStringLiteral("value"), value}};
}

QString FhirDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A wall time read from the server (the hospital's, see
// TdmMAIN::HospitalZone) with the hospital's offset, as the guide wants every
// instant: with seconds and a zone, and with milliseconds where asked.
QString InstantText(const QDateTime& wall, const QTimeZone& zone, bool withMs)
{
    const QDateTime t(wall.date(), wall.time(), zone);
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(withMs ? Qt::ISODateWithMs : Qt::ISODate);
}

// A name as the documents write it: a half-width blank between family and
// given name, as the guide allows no full-width blank in them.
QString NameText(const QString& name)
{
    QString s = name.trimmed();
    s.replace(QChar(0x3000), QLatin1Char(' '));
    return s.simplified();
}

// Whether a name splits into family and given name at a blank.
bool Splits(const QString& name) { return NameText(name).contains(QLatin1Char(' ')); }

// The allergy rows that become entries: those present, and those of unknown
// standing that name a substance.
bool IsAllergyEntry(const TrecAlle& a)
{
    return a.HKBN == kAllergyPresent || (a.HKBN == kAllergyUnknown && !a.ALLEHIN.trimmed().isEmpty());
}

// The onset as a partial date (2023, 2023-05, 2023-05-15); empty when unknown.
QString OnsetText(const QString& stored)
{
    const OnsetInput in = Onset::Decode(stored);
    if (in.unknown || in.year <= 0)
        return QString();
    if (in.month <= 0)
        return QString::number(in.year);
    if (in.day <= 0)
        return QStringLiteral("%1-%2").arg(in.year).arg(in.month, 2, 10, QLatin1Char('0'));
    const QDate d(in.year, in.month, in.day);
    return d.isValid() ? FhirDate(d) : QStringLiteral("%1-%2").arg(in.year).arg(in.month, 2, 10, QLatin1Char('0'));
}

// ---- narrative ----

// Text made safe for XHTML: markup characters escaped, characters XML does
// not allow dropped, each line break (CR LF, CR or LF) a <br/>.
QString XhtmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("<br/>");
            break;
        case u'\n':
            out += QStringLiteral("<br/>");
            break;
        case u'\t':
            out += c;
            break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                out += c;
        }
    }
    return out;
}

// A narrative of paragraphs, each given as plain text.
J Narrative(const QStringList& paragraphs, const QString& status)
{
    QString div = QStringLiteral("<div xmlns=\"http://www.w3.org/1999/xhtml\">");
    for (const QString& p : paragraphs)
        div += QStringLiteral("<p>") + XhtmlText(p) + QStringLiteral("</p>");
    div += QStringLiteral("</div>");
    return J{{QStringLiteral("status"), status}, {QStringLiteral("div"), div}};
}

}
