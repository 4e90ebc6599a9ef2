#pragma once

#include <QByteArray>
#include <QString>

namespace koru::print {

// Qt's PDF writer names each glyph in the text layer after the lowest code
// point the font maps to it. The IPA fonts map the wave dash U+301C and the
// fullwidth tilde U+FF5E to one glyph, so a printed "～" would read back from
// the PDF as "〜". Text on the workstations uses the Windows form (code page
// 932 has only ～), so the printouts draw with a copy of each font whose
// character map leaves U+301C out and whose names start with "KRP" instead
// of "IPA".
//
// The copy of the installed family `family` as font file data, or empty when
// the family is not installed or its character map has a form this does not
// know how to change.
QByteArray FontCopyWithoutWaveDash(const QString& family);

// The same change on the tables of a font file: the cmap table with U+301C
// unmapped (empty when its form is not known) and the name table renamed.
QByteArray CmapWithoutWaveDash(QByteArray cmap);
QByteArray RenamedNameTable(QByteArray name);

} // namespace koru::print
