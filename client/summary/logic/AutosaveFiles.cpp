/*
 * Keeps one unsaved set of summary texts as small files in a folder picked per owner. Writing and
 * reading hinge on the marker file: it is removed before the texts are touched and written after
 * them, and reading starts from it, so a half-written set counts as none. FolderProblem and
 * FolderOf come first to vet and name the folder, then Read fills a set, and Decide weighs it
 * against the loaded row. Texts are compared and stored as lines, so the kind of line break
 * carries no meaning.
 */
#include "AutosaveFiles.h"
#include "Cp932.h"
#include "PrivateFolder.h"
#include "SummaryVersion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace {
const char* const kMarker = "KNO.txt";

// Ties a file name to the member it stores, so that writing, reading and deleting walk one table.
// SameTexts names the members itself and needs its own line for a further text.
struct TextFile {
    const char* name;
    QString AutosaveSet::*text;
};
const TextFile kTexts[] = {{"NYUBEFKEIKA.txt", &AutosaveSet::nyubefkeika}, {"NYUKEIKA.txt", &AutosaveSet::nyukeika},
    {"TAIHOU.txt", &AutosaveSet::taihou}, {"TAIJOUHO.txt", &AutosaveSet::taijouho}, {"TAIYAKU.txt", &AutosaveSet::taiyaku}};

// Written in front of a UTF-8 file by encoded() and looked for by readLines(); it is the sole sign
// of which encoding a file has.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

QString nameOf(const char* name) { return QString::fromLatin1(name); }

// The lines of a text, a final line break making no extra empty line.
QStringList linesOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    // CR LF stands first in the pattern so that it counts as one break, not two. "a\r\n\r\n"
    // splits into "a", "", "" and ends as "a", "": only the last empty piece goes, and a typed
    // blank line stays.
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
    // One character outside code page 932 switches the whole file to UTF-8; the two encodings are
    // not mixed within a file.
    QStringList unencodable;
    const QByteArray cp932 = Cp932::Encode(body, &unencodable);
    if (unencodable.isEmpty())
        return cp932;
    return kUtf8Bom + body.toUtf8();
}

QStringList readLines(const PrivateFolder& folder, const char* name)
{
    // A file that cannot be read yields no bytes and so no lines, the same as an empty text.
    const QByteArray bytes = folder.read(nameOf(name)).value_or(QByteArray());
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

QString problemOf(const PrivateFolder& folder)
{
    return QDir::toNativeSeparators(folder.path()) + QStringLiteral(": ") + folder.problem();
}
}

QString AutosaveFiles::FolderOf(const QString& base, const AutosaveOwner& owner)
{
    // Login IDs and database names may hold characters no file name can, so
    // the folder is named after a digest; the marker holds them as they are.
    const QByteArray key = (owner.userId + QLatin1Char('\n') + owner.database).toUtf8();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QDir(base).filePath(QStringLiteral("autosave-") + digest);
}

QString AutosaveFiles::FolderProblem(const QString& base, const AutosaveOwner& owner)
{
    // The base is tested before the folder inside it, so a refused base is the one reported. Both
    // are opened without being created.
    for (const QString& path : {base, FolderOf(base, owner)}) {
        const PrivateFolder folder(path, false);
        if (folder.state() == PrivateFolder::State::Unsafe)
            return problemOf(folder);
    }
    return QString();
}

QString AutosaveFiles::FolderWarning(const QString& problem)
{
    return QStringLiteral("入力中の内容を一時保存するフォルダが安全でないため、一時保存と復元を行いません。\r\n") + problem
        + QStringLiteral("\r\nフォルダを本人の所有とし、本人以外が書き込めないようにしてください（例：chmod 700 フォルダ名）。"
                         "シンボリックリンクの場合は、本物のフォルダに置き換えてください。");
}

bool AutosaveFiles::Write(const QString& folder, const AutosaveSet& set, QString* error)
{
    const PrivateFolder dir(folder, true);
    if (!dir.isOpen()) {
        if (error)
            *error = problemOf(dir);
        return false;
    }
    // From here until the last write the folder holds no marker, so a stop or a failed text write
    // leaves a set that Read ignores.
    dir.remove(nameOf(kMarker));
    for (const TextFile& t : kTexts) {
        if (!dir.write(nameOf(t.name), encoded(set.*(t.text)), error))
            return false;
    }
    // The row's fingerprint follows the key as a third line when there is
    // one, and the owner after it (the third line then empty if need be).
    QString key = QStringLiteral("%1\r\n%2\r\n").arg(set.kno).arg(set.verno);
    // Lines are found again by position: number, version, fingerprint, login, database. With an
    // owner but no fingerprint, an empty third line keeps the login at index 3, where Read looks
    // for it.
    if (!set.rowSum.isEmpty() || !set.owner.isEmpty())
        key += set.rowSum + QStringLiteral("\r\n");
    if (!set.owner.isEmpty())
        key += set.owner.userId + QStringLiteral("\r\n") + set.owner.database + QStringLiteral("\r\n");
    return dir.write(nameOf(kMarker), encoded(key), error);
}

bool AutosaveFiles::MarkerExists(const QString& folder)
{
    return PrivateFolder(folder, false).entry(nameOf(kMarker)) == PrivateFolder::Entry::File;
}

AutosaveSet AutosaveFiles::Read(const QString& folder)
{
    AutosaveSet set;
    const PrivateFolder dir(folder, false);
    if (dir.entry(nameOf(kMarker)) != PrivateFolder::Entry::File)
        return set;
    // All the texts are checked before any is read, so one refused entry returns the untouched set
    // with number 0. A missing text file passes and reads as empty.
    for (const TextFile& t : kTexts) {
        if (dir.entry(nameOf(t.name)) == PrivateFolder::Entry::Other)
            return set;
    }
    const QStringList key = readLines(dir, kMarker);
    set.kno = wholeNumber(key, 0);
    set.verno = wholeNumber(key, 1);
    // value() gives an empty string past the end, so a marker of two lines leaves fingerprint and
    // owner empty.
    set.rowSum = key.value(2).trimmed();
    set.owner.userId = key.value(3).trimmed();
    set.owner.database = key.value(4).trimmed();
    for (const TextFile& t : kTexts) {
        const QStringList lines = readLines(dir, t.name);
        set.*(t.text) = lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    return set;
}

void AutosaveFiles::Delete(const QString& folder)
{
    const PrivateFolder dir(folder, false);
    for (const TextFile& t : kTexts)
        dir.remove(nameOf(t.name));
    dir.remove(nameOf(kMarker));
}

// Number 0 means no set at all, so it does not count. A marker with "12" and then "x" reads as 12
// and 0 and does.
bool AutosaveFiles::Unreadable(const AutosaveSet& set) { return set.kno != 0 && set.verno <= 0; }

bool AutosaveFiles::SameTexts(const AutosaveSet& set, const SummaryTexts& texts)
{
    // Read ends each non-empty text with CR LF, so comparing the plain strings would find
    // differences nobody typed; as lines, "a\nb" equals "a\r\nb\r\n".
    return linesOf(set.nyubefkeika) == linesOf(texts.nyubefkeika) && linesOf(set.nyukeika) == linesOf(texts.nyukeika)
        && linesOf(set.taihou) == linesOf(texts.taihou) && linesOf(set.taijouho) == linesOf(texts.taijouho)
        && linesOf(set.taiyaku) == linesOf(texts.taiyaku);
}

RecoveryUse AutosaveFiles::Decide(const AutosaveSet& set, const SummaryVersion& loaded, bool editable)
{
    // A set of an earlier version carries no fingerprint: it is restored as
    // such sets always were.
    const bool sameRow = set.rowSum.isEmpty() || set.rowSum == loaded.rowSum;
    // Restore is chosen even when the texts equal the stored ones; they are compared only if the
    // row has changed or may not be edited.
    if (editable && sameRow)
        return RecoveryUse::Restore;
    return SameTexts(set, loaded.texts) ? RecoveryUse::Nothing : RecoveryUse::Compare;
}
