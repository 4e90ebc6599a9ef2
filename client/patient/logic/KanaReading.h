#pragma once
#include <QString>

// The reading of a name as the input method shows it before conversion.

// True when the text is not empty and holds only kana (hiragana, katakana,
// half-width katakana, the long-vowel mark and the sound marks).
bool IsKanaReading(const QString& text);
// Hiragana and katakana as half-width katakana (a voiced kana becomes two
// characters); everything else is kept as it is.
QString ToHalfWidthKatakana(const QString& text);
// The one form a kana reading is stored and searched in, whatever was typed
// or a file held: half-width katakana, words parted by one half-width space,
// no space at either end.
QString NormalKana(const QString& text);

// Follows the composition of one edit: remembers the last preedit that was a
// pure reading and, when text is committed, tells what the kana field gains.
class TKanaReadingTracker {
public:
    // A new preedit text (empty when the composition ends).
    void Preedit(const QString& text);
    // Text committed to the edit: the reading of it as half-width katakana,
    // or one half-width space when no reading was seen.
    QString Commit();
    void Reset() { m_reading.clear(); }
    const QString& Reading() const { return m_reading; }

private:
    QString m_reading;
};
