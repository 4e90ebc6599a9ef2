#include "PgPassFile.h"
#include "CommonU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Splits a line at the ":" that are not escaped; escapes stay as they are,
// so two entries compare field by field exactly as libpq reads them.
QStringList splitFields(const QString& line)
{
    QStringList fields(1);
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            fields.last() += c;
            fields.last() += line.at(++i);
        } else if (c == QLatin1Char(':')) {
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

bool sameConnection(const QStringList& a, const QStringList& b)
{
    return a.size() >= 4 && b.size() >= 4 && a.mid(0, 4) == b.mid(0, 4);
}
}

QString PgPassFile::Path()
{
    // The folder above the per-user folder, whether or not that exists yet.
    const QString appData = QFileInfo(QDir::cleanPath(AppDataFolder())).path();
    return QDir(appData).filePath(QStringLiteral("postgresql/pgpass.conf"));
}

QString PgPassFile::Escape(const QString& field)
{
    QString out;
    for (const QChar c : field) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool PgPassFile::WriteEntry(const QString& path, const QString& host, const QString& port, const QString& database,
    const QString& user, const QString& password)
{
    const QStringList entryFields{Escape(host.trimmed()), Escape(port.trimmed()), Escape(database.trimmed()),
        Escape(user.trimmed()), Escape(password.trimmed())};
    const QString entry = entryFields.join(QLatin1Char(':'));

    QStringList lines;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString text = QString::fromUtf8(existing.readAll());
        lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    bool placed = false;
    QStringList out;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('#')) && sameConnection(splitFields(line), entryFields)) {
            if (!placed)
                out.append(entry);
            placed = true;
        } else {
            out.append(line);
        }
    }
    if (!placed)
        out.append(entry);

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Written beside the file and renamed over it: made owner-only before a
    // byte of it is written, and never left half written.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    QFile file(fresh);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return false;
    const QByteArray text = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(fresh, path)) {
        QFile::remove(fresh);
        return false;
    }
    return true;
}
