#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Shared helpers of the client.
QString AppDataFolder();
QString IniFilePath();
// Makes the per-user folder, with any missing parent, readable and writable
// by its owner alone whatever the process's umask: the autosave refuses a
// folder others may write into, and koru.ini holds the data source's
// settings. A folder that exists already is left as it is.
void MakeAppDataFolder();

// koru.ini access: each call opens the file, does one thing and closes it.
// Keys named "PASS" hold secrets: they are written protected, and a value
// found in clear is still read as it stands.
bool ReadIniString(const QString& section, const QString& key, QString& value);
bool ReadIniInteger(const QString& section, const QString& key, int& value);
bool WriteIniString(const QString& section, const QString& key, const QString& value);
bool WriteIniInteger(const QString& section, const QString& key, int value);

// The database user the client connects as: "KORUDB"/"DBUSER", or
// "postgres" when the key is missing or empty, as files written before the
// key existed have it.
QString ReadDbUser();

// Completed years from birthDate to laterDate; -1 when laterDate is earlier.
int CalcAge(const QDate& laterDate, const QDate& birthDate);
// True when the whole text converts to a 32-bit signed integer.
bool IsNumeric(const QString& text);

// The database server's current time; the workstation's when no row comes back.
QDateTime GetServerTime();
// Today's date by the server's clock.
QDate ServerToday();

// "yyyy/mm/dd", empty for the zero date or any date before 1900.
QString DateText(const QDate& d);
bool IsEmptyDate(const QDate& d);
