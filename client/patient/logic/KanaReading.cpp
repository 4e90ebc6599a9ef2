/*
 * Recognises kana text and rewrites it as half-width katakana, one UTF-16 unit at a time. Hiragana
 * is first shifted to katakana so that one table serves both; some marks and punctuation are
 * mapped singly and other characters pass through. The tracker joins the two halves: Preedit keeps
 * the latest text that is pure kana, and Commit converts it and forgets it.
 */
#include "KanaReading.h"

namespace {
// Half-width forms of the katakana ァ (U+30A1) to ヶ (U+30F6), in order.
const char* const kHalf[] = {
    "ｧ",
    "ｱ",
    "ｨ",
    "ｲ",
    "ｩ",
    "ｳ",
    "ｪ",
    "ｴ",
    "ｫ",
    "ｵ",
    "ｶ",
    "ｶﾞ",
    "ｷ",
    "ｷﾞ",
    "ｸ",
    "ｸﾞ",
    "ｹ",
    "ｹﾞ",
    "ｺ",
    "ｺﾞ",
    "ｻ",
    "ｻﾞ",
    "ｼ",
    "ｼﾞ",
    "ｽ",
    "ｽﾞ",
    "ｾ",
    "ｾﾞ",
    "ｿ",
    "ｿﾞ",
    "ﾀ",
    "ﾀﾞ",
    "ﾁ",
    "ﾁﾞ",
    "ｯ",
    "ﾂ",
    "ﾂﾞ",
    "ﾃ",
    "ﾃﾞ",
    "ﾄ",
    "ﾄﾞ",
    "ﾅ",
    "ﾆ",
    "ﾇ",
    "ﾈ",
    "ﾉ",
    "ﾊ",
    "ﾊﾞ",
    "ﾊﾟ",
    "ﾋ",
    "ﾋﾞ",
    "ﾋﾟ",
    "ﾌ",
    "ﾌﾞ",
    "ﾌﾟ",
    "ﾍ",
    "ﾍﾞ",
    "ﾍﾟ",
    "ﾎ",
    "ﾎﾞ",
    "ﾎﾟ",
    "ﾏ",
    "ﾐ",
    "ﾑ",
    "ﾒ",
    "ﾓ",
    "ｬ",
    "ﾔ",
    "ｭ",
    "ﾕ",
    "ｮ",
    "ﾖ",
    "ﾗ",
    "ﾘ",
    "ﾙ",
    "ﾚ",
    "ﾛ",
    "ﾜ",
    "ﾜ",
    "ｲ",
    "ｴ",
    "ｦ",
    "ﾝ",
    "ｳﾞ",
    "ｶ",
    "ｹ",
};
// ToHalfWidthKatakana indexes the table by c - 0x30A1, so it needs one entry for each of the 86
// code points; a dropped entry would shift every later kana.
static_assert(sizeof(kHalf) / sizeof(kHalf[0]) == 0x30F6 - 0x30A1 + 1);

bool isHiragana(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
bool isKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30F6; }
bool isHalfKana(char16_t c) { return c >= 0xFF66 && c <= 0xFF9F; }
// ー ゛ ゜ and the iteration marks ゝゞヽヾ.
bool isKanaMark(char16_t c)
{
    return c == 0x30FC || c == 0x309B || c == 0x309C || c == 0x309D || c == 0x309E || c == 0x30FD || c == 0x30FE;
}
}

bool IsKanaReading(const QString& text)
{
    // An empty text must fail here, or an empty preedit at the end of a composition would wipe the
    // reading that Commit still has to return.
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isHiragana(c) && !isKatakana(c) && !isHalfKana(c) && !isKanaMark(c))
            return false;
    }
    return true;
}

QString ToHalfWidthKatakana(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        // The katakana lie 0x60 above their hiragana: が (U+304C) becomes ガ (U+30AC), index 11 of
        // the table, and comes out as the two characters ｶﾞ.
        if (isHiragana(c))
            c = char16_t(c + 0x60);
        if (isKatakana(c))
            out += QString::fromUtf8(kHalf[c - 0x30A1]);
        else if (c == 0x30FC)
            out += QChar(0xFF70); // ｰ
        else if (c == 0x309B)
            out += QChar(0xFF9E); // ﾞ
        else if (c == 0x309C)
            out += QChar(0xFF9F); // ﾟ
        else if (c == 0x3001)
            out += QChar(0xFF64); // ､
        else if (c == 0x3002)
            out += QChar(0xFF61); // ｡
        else if (c == 0x30FB)
            out += QChar(0xFF65); // ･
        else if (c == 0x3000)
            out += QLatin1Char(' ');
        else
            out += QChar(c);
    }
    return out;
}

QString NormalKana(const QString& text)
{
    // The full-width space became a half-width one; runs of blanks of
    // either width count as one.
    return ToHalfWidthKatakana(text).simplified();
}

void TKanaReadingTracker::Preedit(const QString& text)
{
    // Once converted the preedit shows the written form; the reading typed
    // before it is the one to keep.
    if (IsKanaReading(text))
        m_reading = text;
}

QString TKanaReadingTracker::Commit()
{
    // Copied before the clear, so that a second commit without a new reading gives a space and not
    // the old reading again.
    const QString reading = m_reading;
    m_reading.clear();
    return reading.isEmpty() ? QStringLiteral(" ") : ToHalfWidthKatakana(reading);
}
