/*
 * Quotes CSV fields and writes finished lines through Cp932, reporting the characters that the
 * code page could not hold.
 */
#include "AdminCsv.h"
#include "Cp932.h"

namespace AdminCsv {

QString Quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString Quoted(const QString& text, int maxBytes)
{
    // The cut comes before the quoting, so the added quotes do not count towards maxBytes and no
    // doubled pair is split.
    return Quoted(Cp932::LeftBytes(text, maxBytes));
}

bool WriteFile(const QString& path, const QStringList& lines, QString* unencodable, QString* error)
{
    Cp932::TWriter out;
    for (const QString& line : lines)
        out.AddLine(line);
    if (unencodable) {
        unencodable->clear();
        // Each character is named once, however often it occurs.
        const QString all = out.Unencodable().join(QString());
        for (int i = 0; i < all.size(); ++i) {
            // A surrogate pair is two QChars but one character, so both halves are taken together.
            const int n = all[i].isHighSurrogate() && i + 1 < all.size() ? 2 : 1;
            const QString ch = all.mid(i, n);
            if (!unencodable->contains(ch))
                *unencodable += ch;
            i += n - 1;
        }
    }
    return out.Save(path, error);
}

}
