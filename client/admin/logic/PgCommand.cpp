/*
 * Builds the argument lists for the PostgreSQL programs, chooses the backup's file name and the
 * program to run, and runs a child process to its end. The argument builders only return lists,
 * which RunChild or a caller's own QProcess then starts. Connection values are trimmed here, and
 * no list carries the password: Environment points the programs to the password file instead.
 * BackupFolder and BackupFile both rest on IsBackupFolder, so folder and file follow from the same
 * test.
 */
#include "PgCommand.h"

#include <QCollator>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The folder /backup and 5 March 2024 07:08:09 give /backup/KORU20240305070809.backup; the
// fixed-width time makes the names sort by age.
QString PgCommand::BackupFilePath(const QString& folder, const QDateTime& serverTime)
{
    return folder + QStringLiteral("/KORU") + serverTime.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".backup");
}

bool PgCommand::IsBackupFolder(const QString& destination) { return QFileInfo(destination).isDir(); }

QString PgCommand::BackupFolder(const QString& destination)
{
    return IsBackupFolder(destination) ? destination : QFileInfo(destination).absolutePath();
}

QString PgCommand::BackupFile(const QString& destination, const QDateTime& serverTime)
{
    return IsBackupFolder(destination) ? BackupFilePath(destination, serverTime) : destination;
}

QString PgCommand::ProgramFileName(const QString& name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}

QString PgCommand::ProgramFolderExample()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Program Files\\PostgreSQL\\<バージョン>\\bin");
#else
    return QStringLiteral("/usr/lib/postgresql/<バージョン>/bin");
#endif
}

QStringList PgCommand::BackupArguments(const BackupSettings& s, const QString& file)
{
    // The older form asks for the custom format (-F c) and passes the database last, without an
    // option; the other asks for a tar archive, the format TarCheck walks.
    if (s.postVer)
        return {QStringLiteral("-i"), QStringLiteral("-h"), s.server.trimmed(), QStringLiteral("-p"), s.port.trimmed(),
            QStringLiteral("-U"), s.user.trimmed(), QStringLiteral("-F"), QStringLiteral("c"), QStringLiteral("-b"),
            QStringLiteral("-v"), QStringLiteral("-f"), file, s.db.trimmed()};
    // --no-password makes the program fail instead of prompting when the password file has no
    // matching entry.
    return {QStringLiteral("--host"), s.server.trimmed(), QStringLiteral("--port"), s.port.trimmed(),
        QStringLiteral("--username"), s.user.trimmed(), QStringLiteral("--dbname"), s.db.trimmed(),
        QStringLiteral("--no-password"), QStringLiteral("--format"), QStringLiteral("tar"), QStringLiteral("--verbose"),
        QStringLiteral("--file"), file};
}

bool PgCommand::CreateBackupFile(const QString& file)
{
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(file);
    // A file of the same second is written anew; it keeps no wider mode.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) && f.setPermissions(ownerOnly);
}

QStringList PgCommand::RestoreArguments(const BackupSettings& s, const QString& file)
{
    return {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-h"), s.server.trimmed(), QStringLiteral("-p"),
        s.port.trimmed(), QStringLiteral("-U"), s.user.trimmed(), QStringLiteral("-d"), s.db.trimmed(), QStringLiteral("-v"),
        file};
}

QStringList PgCommand::ScriptArguments(const QString& file)
{
    // "-" sends the statements to standard output while the --verbose messages go to standard
    // error; SafeRestore reads the two apart and feeds only the first to psql.
    return {QStringLiteral("--file"), QStringLiteral("-"), QStringLiteral("--verbose"), file};
}

QStringList PgCommand::ApplyArguments(const BackupSettings& s)
{
    // Without ON_ERROR_STOP psql would carry on after a failed statement and could still end with
    // exit code 0. The user's psqlrc is skipped so that it cannot alter the session, and query
    // results go to the null device while errors still arrive on standard error.
    return {QStringLiteral("--host"), s.server.trimmed(), QStringLiteral("--port"), s.port.trimmed(),
        QStringLiteral("--username"), s.user.trimmed(), QStringLiteral("--dbname"), s.db.trimmed(),
        QStringLiteral("--no-password"), QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--output"),
        QProcess::nullDevice(), QStringLiteral("--set"), QStringLiteral("ON_ERROR_STOP=1")};
}

QString PgCommand::SiblingProgram(const QString& program, const QString& name)
{
    return QStandardPaths::findExecutable(name, {QFileInfo(program).absolutePath()});
}

QStringList PgCommand::ListArguments(const QString& file) { return {QStringLiteral("--list"), file}; }

QString PgCommand::ProposedProgram(const QString& name)
{
    // Server installations keep one folder per major version; the newest
    // programs read the archives of every older server.
#ifdef Q_OS_WIN
    const QDir root(QStringLiteral("C:/Program Files/PostgreSQL"));
#else
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
#endif
    // When the root folder does not exist the list is empty and the search falls through to PATH.
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Newest first by number: 16, 10, 9.6. A plain text comparison would put 9.6 ahead of both.
    std::sort(versions.begin(), versions.end(), [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& v : versions) {
        const QString found = QStandardPaths::findExecutable(name, {root.filePath(v + QStringLiteral("/bin"))});
        if (!found.isEmpty())
            return found;
    }
    return QStandardPaths::findExecutable(name);
}

QProcessEnvironment PgCommand::Environment(const QString& passFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), QDir::toNativeSeparators(passFile));
    return env;
}

ChildResult RunChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
    const std::function<void(const QString&)>& onOutput)
{
    ChildResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing is typed to the programs: one that would ask reads the end of input.
    p.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&p, &QProcess::readyRead, [&] {
        const QString chunk = QString::fromLocal8Bit(p.readAll());
        r.output += chunk;
        if (onOutput)
            onOutput(chunk);
    });
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    p.start(program, arguments);
    // A program that could not start leaves the reason in output with started still false, which
    // tells it from a run that failed.
    if (!p.waitForStarted(-1)) {
        r.output = p.errorString();
        return r;
    }
    r.started = true;
    // A short-lived program may have ended during waitForStarted; its finished signal is then
    // past, and entering the loop would wait for ever.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    const QString rest = QString::fromLocal8Bit(p.readAll());
    if (!rest.isEmpty()) {
        r.output += rest;
        if (onOutput)
            onOutput(rest);
    }
    // The exit code means nothing after a crash, so the exit status is tested too.
    r.succeeded = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}
