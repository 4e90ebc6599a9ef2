#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// CSV files of the maintenance windows: written whole in code page 932 with
// CR LF after every line and no byte-order mark.
namespace AdminCsv {

// Characters that code page 932 knows under another code point than the one
// JIS-style input produces (wave dash, minus, double bar, em dash, cent,
// pound, not) are replaced by the code point the code page maps.
QString MapToCp932(const QString& text);

// The text encoded; every character the code page cannot hold is written
// as "?" and listed once in `unencodable`.
QByteArray Encode(const QString& text, QString* unencodable = nullptr);

// Bytes the text takes in the file.
int ByteLength(const QString& text);

// The longest leading part of `text` that takes at most `maxBytes` bytes in
// the file; a character is kept whole or left out, never cut.
QString CutBytes(const QString& text, int maxBytes);

// A field in double quotes, embedded double quotes doubled.
QString Quoted(const QString& text);
// The same after cutting the text to `maxBytes`.
QString Quoted(const QString& text, int maxBytes);

// The whole file: every line followed by CR LF.
QByteArray FileBytes(const QStringList& lines, QString* unencodable = nullptr);

// Writes the file; false with `error` set when it cannot be written.
bool WriteFile(const QString& path, const QStringList& lines, QString* unencodable, QString* error);

}
