/*
 * Finds the per-user folder, keeps its path in the shared state behind G(), and builds the path of
 * koru.ini from it. The ini helpers go through that path to IniFile, with secret values passing
 * through ProtectedText on the way. The remaining functions work out ages, check numbers and
 * handle dates, taking the current time from the database server.
 */
#include "CommonU.h"
#include "AppData.h"
#include "IniFile.h"
#include "KoruQuery.h"
#include "ProtectedText.h"
#include "Session.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString AppDataFolder()
{
    if (G().appDataFolder.isEmpty())
        G().appDataFolder = ComputeAppDataFolder();
    return G().appDataFolder;
}

void MakeAppDataFolder()
{
    const QString folder = AppDataFolder();
    if (QDir(folder).exists())
        return;
    // cleanPath drops a trailing slash, so absolutePath gives the parent; otherwise mkpath would
    // create the folder itself, without the owner-only permissions that mkdir sets.
    QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).absolutePath());
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Nothing is put between folder and file name, so the folder's path has to end with a separator.
QString IniFilePath() { return AppDataFolder() + QStringLiteral("koru.ini"); }

namespace {
bool isSecretKey(const QString& key) { return key.compare(QStringLiteral("PASS"), Qt::CaseInsensitive) == 0; }
}

bool ReadIniString(const QString& section, const QString& key, QString& value)
{
    QString v;
    if (!IniFile::read(IniFilePath(), section, key, v))
        return false;
    value = isSecretKey(key) ? ProtectedText::unprotect(v) : v;
    return true;
}

bool ReadIniInteger(const QString& section, const QString& key, int& value)
{
    QString v;
    if (!IniFile::read(IniFilePath(), section, key, v))
        return false;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    // A missing key leaves `value` as it was, but text that is no number, such as "12a", sets 0
    // and still returns true.
    value = ok ? n : 0;
    return true;
}

bool WriteIniString(const QString& section, const QString& key, const QString& value)
{
    QString stored = value;
    if (isSecretKey(key) && !value.isEmpty()) {
        stored = ProtectedText::protect(value);
        // An empty result counts as failure: nothing is written, so the secret never lands in the
        // file in clear.
        if (stored.isEmpty())
            return false;
    }
    return IniFile::write(IniFilePath(), section, key, stored);
}

bool WriteIniInteger(const QString& section, const QString& key, int value)
{
    return IniFile::write(IniFilePath(), section, key, QString::number(value));
}

QString ReadDbUser()
{
    QString user;
    ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("DBUSER"), user);
    user = user.trimmed();
    return user.isEmpty() ? QStringLiteral("postgres") : user;
}

int CalcAge(const QDate& laterDate, const QDate& birthDate)
{
    if (laterDate < birthDate)
        return -1;
    int age = laterDate.year() - birthDate.year();
    // Born 2000-03-15: on 2024-03-14 the years give 24, less one is 23; a day later it is 24.
    if (laterDate.month() < birthDate.month() || (laterDate.month() == birthDate.month() && laterDate.day() < birthDate.day()))
        --age;
    return age;
}

bool IsNumeric(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(text).hasMatch())
        return false;
    // The pattern sets no limit on length; toInt refuses what overflows, such as 2147483648.
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

QDateTime GetServerTime()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT NOW() AS SVRDTM"));
    q.Open();
    if (q.Eof())
        return QDateTime::currentDateTime();
    return q.AsDateTime(QStringLiteral("SVRDTM"));
}

QDate ServerToday() { return GetServerTime().date(); }

bool IsEmptyDate(const QDate& d) { return !d.isValid() || d.year() < 1900; }

QString DateText(const QDate& d) { return IsEmptyDate(d) ? QString() : d.toString(QStringLiteral("yyyy/MM/dd")); }
