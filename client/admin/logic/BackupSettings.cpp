/*
 * Moves the backup settings between koru.ini and a BackupSettings value, and can take server,
 * database and port from the open connection instead. Load lays the stored keys over starting
 * values, and Save writes the shared keys and then those of one window.
 */
#include "BackupSettings.h"
#include "CommonU.h"
#include "KoruQuery.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("BACKUP");

// When the read succeeds, even an empty text replaces the field, unlike in readWithDefault.
void readText(const QString& key, QString& field)
{
    QString v;
    if (ReadIniString(kSection, key, v))
        field = v;
}

// An empty stored value leaves the field as it was: with the default settings, a blank PORT still
// reads as 5432.
void readWithDefault(const QString& key, QString& field)
{
    QString v;
    if (ReadIniString(kSection, key, v))
        field = v.isEmpty() ? field : v;
}
}

BackupSettings BackupSettingsStore::Load(const BackupSettings& initial)
{
    // Only these three fields are taken from the argument; the others start from the struct's own
    // defaults.
    BackupSettings s;
    s.server = initial.server;
    s.db = initial.db;
    s.port = initial.port;
    readWithDefault(QStringLiteral("SERVER"), s.server);
    readWithDefault(QStringLiteral("DB"), s.db);
    readWithDefault(QStringLiteral("PORT"), s.port);
    readText(QStringLiteral("USER"), s.user);
    readText(QStringLiteral("PASS"), s.pass);
    readText(QStringLiteral("PGDUMP"), s.pgDump);
    readText(QStringLiteral("PGRESTORE"), s.pgRestore);
    readText(QStringLiteral("OUTPATH"), s.outPath);
    int postVer = 0;
    // Only 1 turns the flag on; a stored 0 or 2 gives false.
    if (ReadIniInteger(kSection, QStringLiteral("POSTVER"), postVer))
        s.postVer = postVer == 1;
    return s;
}

BackupSettings BackupSettingsStore::FromConnection()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT CURRENT_DATABASE() AS \"DB\", INET_SERVER_PORT() AS \"PORT\","));
    q.Add(QStringLiteral(" HOST(INET_SERVER_ADDR()) AS \"SERVER\""));
    q.Open();
    BackupSettings s;
    if (q.Eof())
        return s;
    s.db = q.AsString(QStringLiteral("DB"));
    // The port is NULL over a local socket, and the default port then stays.
    if (!q.IsNull(QStringLiteral("PORT")))
        s.port = QString::number(q.AsInteger(QStringLiteral("PORT")));
    s.server = q.AsString(QStringLiteral("SERVER"));
    return s;
}

bool BackupSettingsStore::Save(const BackupSettings& s, Window window)
{
    // The chain stops at the first write that fails: later keys are not attempted, and earlier
    // ones are not put back.
    bool ok = WriteIniString(kSection, QStringLiteral("SERVER"), s.server) && WriteIniString(kSection, QStringLiteral("DB"), s.db)
        && WriteIniString(kSection, QStringLiteral("PORT"), s.port) && WriteIniString(kSection, QStringLiteral("USER"), s.user)
        && WriteIniString(kSection, QStringLiteral("PASS"), s.pass);
    if (window == Window::Backup)
        ok = ok && WriteIniString(kSection, QStringLiteral("PGDUMP"), s.pgDump)
            && WriteIniString(kSection, QStringLiteral("OUTPATH"), s.outPath);
    else
        ok = ok && WriteIniString(kSection, QStringLiteral("PGRESTORE"), s.pgRestore);
    return ok && WriteIniInteger(kSection, QStringLiteral("POSTVER"), s.postVer ? 1 : 0);
}
