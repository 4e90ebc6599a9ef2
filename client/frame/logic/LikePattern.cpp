/*
 * Builds LIKE patterns by escaping the typed text first and adding the outer % wildcards
 * afterwards, unescaped.
 */
#include "LikePattern.h"

namespace {
QString escaped(const QString& text)
{
    QString t = text;
    // Backslashes go first, or those added for % and _ would be doubled.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return t;
}
}

QString LikeContains(const QString& text) { return QLatin1Char('%') + escaped(text) + QLatin1Char('%'); }

QString LikeBeginsWith(const QString& text) { return escaped(text) + QLatin1Char('%'); }

int LikePatternSize(int size) { return 2 * size + 2; }
