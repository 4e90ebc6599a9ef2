#pragma once
#include "BackupSettings.h"

#include <QString>

// The checks before a run, in their order. The first failure names the field
// that gets the focus and its message; a fault without a message moves the
// focus only.
enum class BackupField { None, Server, Db, Port, User, Pass, ExePath, OutPath, BackFile };
struct FieldFault {
    BackupField field = BackupField::None;
    QString message;
    explicit operator bool() const { return field != BackupField::None; }
};
// The backup's destination may be a folder, where the file gets its name
// from the server's time, or a file name in an existing folder.
FieldFault CheckBackupFields(const BackupSettings& s);
// For the restore, `backFile` is the archive to load.
FieldFault CheckRestoreFields(const BackupSettings& s, const QString& backFile);
