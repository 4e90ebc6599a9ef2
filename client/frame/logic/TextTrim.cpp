/*
 * Trims stored texts at either end and tests whether an input is blank, with a wider idea of white
 * space for the test.
 */
#include "TextTrim.h"

namespace {
bool isBlank(QChar c) { return c.unicode() <= 0x20; }
}

QString TrimLeading(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return text.mid(i);
}

bool IsBlank(const QString& text)
{
    for (const QChar c : text)
        if (!isBlank(c) && !c.isSpace())
            return false;
    return true;
}

QString TrimTrailing(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && isBlank(text.at(n - 1)))
        --n;
    return text.left(n);
}
