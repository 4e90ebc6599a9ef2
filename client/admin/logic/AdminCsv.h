#pragma once
#include <QString>
#include <QStringList>

// CSV files of the maintenance windows: written whole in code page 932 with
// CR LF after every line and no byte-order mark (through Cp932).
namespace AdminCsv {

// A field in double quotes, embedded double quotes doubled.
QString Quoted(const QString& text);
// The same after cutting the text to `maxBytes` of the file, between characters.
QString Quoted(const QString& text, int maxBytes);

// Writes the file; false with `error` set when it cannot be written. Every
// character the code page cannot hold is written as "?" and listed once in
// `unencodable`.
bool WriteFile(const QString& path, const QStringList& lines, QString* unencodable, QString* error);

}
