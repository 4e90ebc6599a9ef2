#pragma once
#include "BackupSettings.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// The command lines of PostgreSQL's dump and restore programs. Values travel
// as separate arguments, as they are: no shell ever reads them.
namespace PgCommand {
// "<folder>/KORU" + the time as yyyymmddhhnnss + ".backup".
QString BackupFilePath(const QString& folder, const QDateTime& serverTime);
QStringList BackupArguments(const BackupSettings& s, const QString& file);
// The restore of the current servers runs in one transaction that stops at
// the first error, so a failure leaves nothing half loaded.
QStringList RestoreArguments(const BackupSettings& s, const QString& file);
// Lists the archive's contents: succeeds only for an archive the restore
// program can read.
QStringList ListArguments(const QString& file);
// The program proposed when the field is empty: the one beside the newest
// PostgreSQL server's programs, else the one on PATH; empty when neither.
QString ProposedProgram(const QString& name);
// The environment of the programs: PGPASSFILE names the client's password file.
QProcessEnvironment Environment(const QString& passFile);
}

// A child process run to its end while the caller's window keeps working:
// the wait spins an event loop, and every piece of output is handed on as it
// arrives.
struct ChildResult {
    bool started = false;
    bool succeeded = false; // ended normally with exit code 0
    QString output;         // standard output and error, merged
};
ChildResult RunChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                     const std::function<void(const QString&)>& onOutput = {});
