#pragma once
#include <QFile>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

// Reading CSV files that other systems wrote.

// The lines of a text file, a block at a time, so that a file of a million
// lines never sits whole in memory: a byte-order mark selects UTF-8 or
// UTF-16; a file without one is UTF-8 when its bytes above 0x7F all form
// valid UTF-8, otherwise code page 932. Lines end at CR, LF or CR LF; a line
// break at the very end adds no empty line.
class CsvLineReader {
public:
    // Opens the file and reads it through once: false with `error` set (a
    // message for the user) when it cannot be read or holds bytes that are
    // no text in its encoding, so that no garbage is ever taken for data and
    // a bad line is found before any line is used.
    bool Open(const QString& path, QString* error);
    // Up to `count` further lines appended to `lines`; false (with `error`
    // set) when the file could not be read on. At the end nothing is added.
    bool ReadLines(qsizetype count, QStringList* lines, QString* error);
    bool AtEnd() const { return m_ready.isEmpty() && m_readyAt == 0 && m_fileDone && m_pending.isEmpty(); }

private:
    // Decodes the next block of the file into lines ready to be taken.
    bool ReadBlock(QString* error);

    QFile m_file;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QStringDecoder m_utf16; // UTF-16 is decoded as one stream
    QByteArray m_carry; // bytes after the block's last line feed
    QString m_pending; // decoded text after the last complete line
    QStringList m_ready;
    qsizetype m_readyAt = 0;
    bool m_fileDone = false;
};

// The lines of a text file, read whole with CsvLineReader. False with `error`
// set when the file cannot be read.
bool ReadCsvLines(const QString& path, QStringList* lines, QString* error);

// One line split at commas. Control characters (codes 0 to 31) before a
// field and after a comma are skipped; a field that begins with a double
// quote runs to the closing quote (two quotes stand for one; an unclosed
// quote runs to the end of the line); any other field runs to the next comma
// or control character, blanks inside it kept. A line that ends with a comma
// has an empty last field, and an empty line is one empty field.
QStringList SplitCsvLine(QStringView line);
