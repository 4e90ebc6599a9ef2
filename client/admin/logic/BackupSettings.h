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
