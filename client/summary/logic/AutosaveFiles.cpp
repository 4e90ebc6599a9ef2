#include "AutosaveFiles.h"
#include "Cp932.h"
#include "SummaryVersion.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace {
const char* const kMarker = "KNO.txt";

struct TextFile {
    const char* name;
    QString AutosaveSet::*text;
};
const TextFile kTexts[] = {{"NYUBEFKEIKA.txt", &AutosaveSet::nyubefkeika},
                           {"NYUKEIKA.txt", &AutosaveSet::nyukeika},
                           {"TAIHOU.txt", &AutosaveSet::taihou},
                           {"TAIJOUHO.txt", &AutosaveSet::taijouho},
                           {"TAIYAKU.txt", &AutosaveSet::taiyaku}};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

QString pathOf(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// The lines of a text, a final line break making no extra empty line.
QStringList linesOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray encoded(const QString& text)
{
    QString body;
    for (const QString& line : linesOf(text))
        body += line + QStringLiteral("\r\n");
    QStringList unencodable;
    const QByteArray cp932 = Cp932::Encode(body, &unencodable);
    if (unencodable.isEmpty())
        return cp932;
    return kUtf8Bom + body.toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        text = QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    } else {
        QStringDecoder decoder("CP932");
        text = decoder(bytes);
    }
    return linesOf(text);
}

int wholeNumber(const QStringList& lines, int index)
{
    if (index >= lines.size())
        return 0;
    bool ok = false;
    const int n = lines.at(index).trimmed().toInt(&ok);
    return ok ? n : 0;
}
}

bool AutosaveFiles::Write(const QString& folder, const AutosaveSet& set, QString* error)
{
    const QString marker = pathOf(folder, kMarker);
    if (QFile::exists(marker) && !QFile::remove(marker)) {
        if (error)
            *error = marker + QStringLiteral(": ") + QStringLiteral("cannot be removed");
        return false;
    }
    for (const TextFile& t : kTexts) {
        if (!writeFile(pathOf(folder, t.name), encoded(set.*(t.text)), error))
            return false;
    }
    // The row's fingerprint follows the key as a third line when there is one.
    QString key = QStringLiteral("%1\r\n%2\r\n").arg(set.kno).arg(set.verno);
    if (!set.rowSum.isEmpty())
        key += set.rowSum + QStringLiteral("\r\n");
    return writeFile(marker, key.toLatin1(), error);
}

bool AutosaveFiles::MarkerExists(const QString& folder)
{
    return QFile::exists(pathOf(folder, kMarker));
}

AutosaveSet AutosaveFiles::Read(const QString& folder)
{
    AutosaveSet set;
    const QStringList key = readLines(pathOf(folder, kMarker));
    set.kno = wholeNumber(key, 0);
    set.verno = wholeNumber(key, 1);
    set.rowSum = key.value(2).trimmed();
    for (const TextFile& t : kTexts) {
        const QStringList lines = readLines(pathOf(folder, t.name));
        set.*(t.text) = lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    return set;
}

void AutosaveFiles::Delete(const QString& folder)
{
    for (const TextFile& t : kTexts)
        QFile::remove(pathOf(folder, t.name));
    QFile::remove(pathOf(folder, kMarker));
}

bool AutosaveFiles::Unreadable(const AutosaveSet& set)
{
    return set.kno != 0 && set.verno <= 0;
}

bool AutosaveFiles::SameTexts(const AutosaveSet& set, const SummaryTexts& texts)
{
    return linesOf(set.nyubefkeika) == linesOf(texts.nyubefkeika) && linesOf(set.nyukeika) == linesOf(texts.nyukeika)
        && linesOf(set.taihou) == linesOf(texts.taihou) && linesOf(set.taijouho) == linesOf(texts.taijouho)
        && linesOf(set.taiyaku) == linesOf(texts.taiyaku);
}

RecoveryUse AutosaveFiles::Decide(const AutosaveSet& set, const SummaryVersion& loaded, bool editable)
{
    // A set of an earlier version carries no fingerprint: it is restored as
    // such sets always were.
    const bool sameRow = set.rowSum.isEmpty() || set.rowSum == loaded.rowSum;
    if (editable && sameRow)
        return RecoveryUse::Restore;
    return SameTexts(set, loaded.texts) ? RecoveryUse::Nothing : RecoveryUse::Compare;
}
