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
// The destination as typed is an existing folder, or else a file name.
bool IsBackupFolder(const QString& destination);
// The folder the backup file goes into: the destination itself or the folder
// of the file it names.
QString BackupFolder(const QString& destination);
// The file a backup writes: in a folder, named after the server's time;
// otherwise the file named.
QString BackupFile(const QString& destination, const QDateTime& serverTime);
// A program's file name as this platform spells it (pg_dump.exe on Windows).
QString ProgramFileName(const QString& name);
// Where the server's programs are usually installed on this platform, for
// the window's note.
QString ProgramFolderExample();
QStringList BackupArguments(const BackupSettings& s, const QString& file);
// Creates the backup file empty and readable by its owner alone, before the
// dump program writes into it: it will hold every patient's data. False when
// it cannot be created.
bool CreateBackupFile(const QString& file);
// The older servers' restore, which loads the archive itself.
QStringList RestoreArguments(const BackupSettings& s, const QString& file);
// The restore program writing the archive's statements to its standard
// output instead of loading them.
QStringList ScriptArguments(const QString& file);
// psql reading statements from its standard input and stopping at the first
// error. It gets no --single-transaction: that would commit whatever it had
// read when its input ended early; the transaction is the input's own.
QStringList ApplyArguments(const BackupSettings& s);
// `name` in the folder of `program` (psql beside pg_restore); empty when
// there is none.
QString SiblingProgram(const QString& program, const QString& name);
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
    QString output; // standard output and error, merged
};
ChildResult RunChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
    const std::function<void(const QString&)>& onOutput = {});
