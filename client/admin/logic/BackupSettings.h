#pragma once
#include <QString>

// The settings of the backup and restore windows, kept in the section
// "BACKUP" of koru.ini. The password is stored protected, as every "PASS" key.
struct BackupSettings {
    QString server;
    QString db = QStringLiteral("postgres");
    QString port = QStringLiteral("5432");
    QString user;
    QString pass;
    QString pgDump;
    QString pgRestore;
    QString outPath;
    bool postVer = false; // the server is PostgreSQL 9.2 or older

    bool operator==(const BackupSettings&) const = default;
};

namespace BackupSettingsStore {
// The stored settings; an empty or missing "SERVER", "DB" or "PORT" reads as
// the value of `initial`, and without koru.ini every field keeps its initial
// value.
BackupSettings Load(const BackupSettings& initial = BackupSettings());
// The settings a window starts from: the server, database and port the
// client's own connection reached (asked of the server, whatever route the
// data source took to it). The server stays empty when the connection came
// over a local socket, which has no address to give.
BackupSettings FromConnection();
// Writes the shared keys and the keys of one window: "PGDUMP" and "OUTPATH"
// for the backup, "PGRESTORE" for the restore. False when koru.ini cannot be
// written.
enum class Window { Backup, Restore };
bool Save(const BackupSettings& s, Window window);
}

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
