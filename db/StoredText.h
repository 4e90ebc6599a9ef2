#pragma once
#include <QString>

// What a text column can hold. The database counts a column's size in
// characters, and a character outside the basic plane is two UTF-16 units
// on the workstation; a NUL or a surrogate without its partner cannot be
// sent at all (the driver ends the text at a NUL and merges a lone half with
// the next unit).
//
// The number of characters as a text column counts them.
qsizetype CharacterCount(const QString& text);
// True when the text holds a NUL or an unpaired surrogate.
bool HasUnstorableCharacter(const QString& text);
