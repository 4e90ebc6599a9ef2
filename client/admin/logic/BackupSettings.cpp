#include "BackupSettings.h"
#include "CommonU.h"
#include "KoruQuery.h"
#include "PgCommand.h"
#include "TextTrim.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("BACKUP");

void readText(const QString& key, QString& field)
{
    QString v;
    if (ReadIniString(kSection, key, v))
        field = v;
}

void readWithDefault(const QString& key, QString& field)
{
    QString v;
    if (ReadIniString(kSection, key, v))
        field = v.isEmpty() ? field : v;
}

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
    if (!IsNumeric(s.port.trimmed()))
        return {BackupField::Port, QStringLiteral("Portが数値以外です。")};
    if (IsBlank(s.user))
        return {BackupField::User, QStringLiteral("ユーザーIDが未入力です。")};
    if (IsBlank(s.pass))
        return {BackupField::Pass, QStringLiteral("パスワードが未入力です。")};
    return {};
}
}

BackupSettings BackupSettingsStore::Load(const BackupSettings& initial)
{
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
    if (!q.IsNull(QStringLiteral("PORT")))
        s.port = QString::number(q.AsInteger(QStringLiteral("PORT")));
    s.server = q.AsString(QStringLiteral("SERVER"));
    return s;
}

bool BackupSettingsStore::Save(const BackupSettings& s, Window window)
{
    bool ok = WriteIniString(kSection, QStringLiteral("SERVER"), s.server)
              && WriteIniString(kSection, QStringLiteral("DB"), s.db)
              && WriteIniString(kSection, QStringLiteral("PORT"), s.port)
              && WriteIniString(kSection, QStringLiteral("USER"), s.user)
              && WriteIniString(kSection, QStringLiteral("PASS"), s.pass);
    if (window == Window::Backup)
        ok = ok && WriteIniString(kSection, QStringLiteral("PGDUMP"), s.pgDump)
             && WriteIniString(kSection, QStringLiteral("OUTPATH"), s.outPath);
    else
        ok = ok && WriteIniString(kSection, QStringLiteral("PGRESTORE"), s.pgRestore);
    return ok && WriteIniInteger(kSection, QStringLiteral("POSTVER"), s.postVer ? 1 : 0);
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
        return {BackupField::ExePath, PgCommand::ProgramFileName(QStringLiteral("pg_restore")) + QStringLiteral("が未指定です。")};
    if (!isFile(s.pgRestore.trimmed()))
        return {BackupField::ExePath, QString()};
    if (IsBlank(backFile))
        return {BackupField::BackFile, QStringLiteral("バックアップファイルが未指定です。")};
    if (!isFile(backFile.trimmed()))
        return {BackupField::BackFile, QStringLiteral("バックアップファイルの指定が間違っています。")};
    return {};
}
