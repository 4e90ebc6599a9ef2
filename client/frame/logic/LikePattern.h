#pragma once
#include <QString>

// Texts for LIKE that match themselves only: %, _ and the escape character
// (a backslash, PostgreSQL's default) lose their special meaning, so a typed
// text is searched for as typed.
QString LikeContains(const QString& text);
QString LikeBeginsWith(const QString& text);
// The largest pattern made of a text of `size` characters.
int LikePatternSize(int size);
