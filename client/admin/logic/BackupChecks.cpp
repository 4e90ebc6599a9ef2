/*
 * Checks the typed settings before a backup or a restore and returns the first fault found. Both
 * entry points test the connection fields first, then the program file, then the backup's
 * destination or the archive to load. A default FieldFault means that nothing was wrong, since it
 * converts to false.
 */
#include "BackupChecks.h"
#include "CommonU.h"
#include "PgCommand.h"
#include "TextTrim.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool isFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

FieldFault checkConnection(const BackupSettings& s)
{
    if (IsBlank(s.server))
        return {BackupField::Server, QStringLiteral("サーバー名が未入力です。")};
    if (IsBlank(s.db))
        return {BackupField::Db, QStringLiteral("DataBaseが未入力です。")};
    if (IsBlank(s.port))
        return {BackupField::Port, QStringLiteral("Portが未入力です。")};
    // The blank test above comes first, so an empty port gets its own message. Trimming affects
    // this test only, not the stored setting.
    if (!IsNumeric(s.port.trimmed()))
        return {BackupField::Port, QStringLiteral("Portが数値以外です。")};
    if (IsBlank(s.user))
        return {BackupField::User, QStringLiteral("ユーザーIDが未入力です。")};
    if (IsBlank(s.pass))
        return {BackupField::Pass, QStringLiteral("パスワードが未入力です。")};
    return {};
}
}

FieldFault CheckBackupFields(const BackupSettings& s)
{
    if (FieldFault f = checkConnection(s))
        return f;
    const QString dump = PgCommand::ProgramFileName(QStringLiteral("pg_dump"));
    if (IsBlank(s.pgDump))
        return {BackupField::ExePath, dump + QStringLiteral("が未指定です。")};
    if (!isFile(s.pgDump.trimmed()))
        return {BackupField::ExePath, dump + QStringLiteral("の指定が間違っています。")};
    if (IsBlank(s.outPath))
        return {BackupField::OutPath, QStringLiteral("バックアップ保存先を指定してください。")};
    // Only the folder has to exist, because the destination may name a file that is not there yet.
    const QString folder = PgCommand::BackupFolder(s.outPath.trimmed());
    if (!QDir(folder).exists())
        return {BackupField::OutPath,
            QStringLiteral("バックアップ保存先のフォルダが存在しません。\r\n") + QDir::toNativeSeparators(folder)};
    return {};
}

FieldFault CheckRestoreFields(const BackupSettings& s, const QString& backFile)
{
    if (FieldFault f = checkConnection(s))
        return f;
    if (IsBlank(s.pgRestore))
        return {
            BackupField::ExePath, PgCommand::ProgramFileName(QStringLiteral("pg_restore")) + QStringLiteral("が未指定です。")};
    // The fault still tests true through its field, so the check stops here although there is no
    // message to show.
    if (!isFile(s.pgRestore.trimmed()))
        return {BackupField::ExePath, QString()};
    if (IsBlank(backFile))
        return {BackupField::BackFile, QStringLiteral("バックアップファイルが未指定です。")};
    if (!isFile(backFile.trimmed()))
        return {BackupField::BackFile, QStringLiteral("バックアップファイルの指定が間違っています。")};
    return {};
}
