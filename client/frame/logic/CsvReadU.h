#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

// Reading CSV files that other systems wrote.

// The lines of a text file: a byte-order mark selects UTF-8 or UTF-16; a
// file without one is UTF-8 when its bytes above 0x7F all form valid UTF-8,
// otherwise code page 932. Lines end at CR, LF or CR LF; a line
// break at the very end adds no empty line. False with `error` set (a
// message for the user) when the file cannot be read or holds bytes that are
// no text in its encoding, so that no garbage is ever taken for data.
bool ReadCsvLines(const QString& path, QStringList* lines, QString* error);

// One line split at commas. Control characters (codes 0 to 31) before a
// field and after a comma are skipped; a field that begins with a double
// quote runs to the closing quote (two quotes stand for one; an unclosed
// quote runs to the end of the line); any other field runs to the next comma
// or control character, blanks inside it kept. A line that ends with a comma
// has an empty last field, and an empty line is one empty field.
QStringList SplitCsvLine(QStringView line);
