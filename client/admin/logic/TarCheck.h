#pragma once
#include <QString>

// A tar archive walked header by header: complete when every member's data
// lies within the file and the end-of-archive block follows. The restore
// program can spin without end on a tar archive cut short, so a backup that
// was copied or written only in part is refused before it runs.
namespace TarCheck {
// True when the file starts with a tar header (the "ustar" mark).
bool IsTar(const QString& path);
bool IsComplete(const QString& path);
}
