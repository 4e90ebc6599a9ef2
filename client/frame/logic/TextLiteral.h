#pragma once
#include <QString>

// The sources are UTF-8; S("…") turns a Japanese literal into a QString where
// a QStringLiteral would make a long statement (SQL built line by line, grid
// titles) harder to read.
inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }
