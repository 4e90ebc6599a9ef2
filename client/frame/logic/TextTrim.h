#pragma once
#include <QString>

// Two meanings of white space, for two purposes.
//
// Trimming what is stored: the control characters and the ASCII space
// (U+0000 to U+0020) go at the ends. The full-width space U+3000 stays, since
// Japanese writing indents a paragraph with it.
QString TrimLeading(const QString& text);
QString TrimTrailing(const QString& text);
// Whether a required input was left empty: a text of nothing but white space,
// the full-width space included, counts as not entered.
bool IsBlank(const QString& text);
