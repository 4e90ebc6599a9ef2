/*
 * Reads or changes one key=value entry by loading the file as a list of lines and scanning it for
 * the section header, then the key. Reading and writing share the same parsing, so section and key
 * names compare without regard to case in both. Writing alters one entry, keeps the other lines in
 * order and replaces the file through QSaveFile.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

QStringList readLines(const QString& path, bool* exists)
{
    QFile f(path);
    *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The final line break splits off an empty last element; if kept, it would add another blank
    // line at each write, which ends the text with its own CR LF.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool keyOf(const QString& line, const QString& key, QString* value)
{
    // Only the first "=" separates, and the value stays untrimmed: "a = b=c" gives key "a" and
    // value " b=c".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

} // namespace

bool IniFile::read(const QString& path, const QString& section, const QString& key, QString& value)
{
    bool exists = false;
    const QStringList lines = readLines(path, &exists);
    if (!exists)
        return false;
    QString current;
    bool inSection = false;
    value.clear();
    for (const QString& line : lines) {
        if (isSection(line, &current)) {
            inSection = current.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString v;
        if (inSection && keyOf(line, key, &v)) {
            value = v;
            break;
        }
    }
    return true;
}

bool IniFile::write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    bool exists = false;
    QStringList lines = readLines(path, &exists);
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1, sectionEnd = lines.size();
    QString current;
    for (int i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i], &current)) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (current.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = i;
        }
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        bool replaced = false;
        for (int i = sectionStart + 1; i < sectionEnd; ++i) {
            if (keyOf(lines[i], key, nullptr)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // Steps back over the blank lines that close the section: with [A], x=1, a blank line
            // and [B], at goes from 3 to 2 and the entry lands right after x=1.
            int at = sectionEnd;
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile remembers a failed write, so commit then returns false and the old file stays.
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return f.commit();
}
