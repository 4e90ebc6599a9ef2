/*
 * Walks UTF-16 units, stepping over each surrogate pair as one character.
 */
#include "StoredText.h"

qsizetype CharacterCount(const QString& text)
{
    qsizetype n = 0;
    // One letter and one pair are 3 units but count as 2.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

bool HasUnstorableCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Pairs are skipped whole below, so a low half met here has no partner.
        if (c.isNull() || c.isLowSurrogate())
            return true;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        }
    }
    return false;
}
