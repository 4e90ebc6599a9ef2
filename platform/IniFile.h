#pragma once
#include <QString>

// A plain INI file (sections in brackets, key=value lines, UTF-8). Every call
// opens the file, does one thing and closes it again, so several programs can
// share the file.
namespace IniFile {
// False when the file does not exist; a missing key reads as empty.
bool read(const QString& path, const QString& section, const QString& key, QString& value);
// Creates the file when missing (not the folder). False when it cannot be written.
bool write(const QString& path, const QString& section, const QString& key, const QString& value);
}
