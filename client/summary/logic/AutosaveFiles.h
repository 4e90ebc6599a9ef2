#pragma once
#include <QString>

struct SummaryTexts;
struct SummaryVersion;

// Whose texts a set holds: the login that typed them and the database they
// were typed against. A summary number means a summary only on its database,
// and one workstation account may be shared by several logins, so a set is
// offered to nobody else.
struct AutosaveOwner {
    QString userId; // login ID
    QString database; // SummaryStore::DatabaseIdentity() of the connection
    bool isEmpty() const { return userId.isEmpty() && database.isEmpty(); }
    bool operator==(const AutosaveOwner&) const = default;
};

// The five texts of the summary being edited, with its key, as the editor
// copies them to the per-user folder every tick so that a crash loses at most
// one interval of typing.
struct AutosaveSet {
    int kno = 0;
    int verno = 0;
    QString nyubefkeika;
    QString nyukeika;
    QString taihou;
    QString taijouho;
    QString taiyaku;
    // Fingerprint of the stored row the texts were typed over; empty in a set
    // written without one.
    QString rowSum;
    // Empty in a set written before owners were recorded.
    AutosaveOwner owner;
};

// What the editor does with a recovered set once it has loaded the summary.
enum class RecoveryUse {
    Restore, // the memos take the recovered texts
    Compare, // the summary changed since: the texts are shown beside it, not put in
    Nothing // the recovered texts are what is stored: nothing to bring back
};

// The six files of one set in a folder: five texts and "KNO.txt", the marker
// that a whole set was written. No window and no database: the editor and the
// main window's restore check both go through these.
//
// Each owner's set has a folder of its own inside the per-user folder, so
// that a login never writes over, offers or deletes another's. A folder is
// used only when it is the workstation user's own, not a link and writable by
// nobody else, and no file is reached through a link (see PrivateFolder).
namespace AutosaveFiles {
// The folder of `owner`'s set inside the per-user folder `base`.
QString FolderOf(const QString& base, const AutosaveOwner& owner);

// Empty when `base` and the owner's folder in it (where they exist) may hold
// sets; otherwise the folder refused and why. The functions below check only
// the folder they are given; the editor and the restore check ask this first.
QString FolderProblem(const QString& base, const AutosaveOwner& owner);
// The warning for such a problem: names the folder and says what to do.
QString FolderWarning(const QString& problem);

// Writes the set, making `folder` (owner only) when it is missing. The marker
// goes first and comes back last, and every file is written under a new
// name and renamed over the old one, so a crash at any moment leaves either
// no marker or a complete set, and a link standing at a file's name is
// replaced, not written through. A text that code page 932 cannot hold whole
// is written as UTF-8 with a byte-order mark, so what comes back is what was
// typed. The files are readable by their owner alone. The owner, when the
// set has one, follows the fingerprint in the marker. False with `error` set
// when the folder is refused or a file cannot be written.
bool Write(const QString& folder, const AutosaveSet& set, QString* error);

// True when the marker exists as a file of its own (not a link).
bool MarkerExists(const QString& folder);

// Reads the set: a marker line that is not a whole number reads as 0, a
// missing line or file as 0 or an empty text; a non-empty text comes back
// with CR LF between and after its lines. A folder that is refused, or a
// set any of whose files is a link or not the user's own, reads as no set
// (number 0) and nothing is read through it.
AutosaveSet Read(const QString& folder);

// Deletes the six files; a missing one is no error, and a link is left.
void Delete(const QString& folder);

// True when the marker names a summary but no whole version: a set that
// cannot be opened, and must not be thrown away either.
bool Unreadable(const AutosaveSet& set);

// True when the set's texts are those given, line by line.
bool SameTexts(const AutosaveSet& set, const SummaryTexts& texts);

// Restore only onto the row the texts were typed over, while it may still be
// changed; otherwise, when the texts differ from what is stored, compare.
RecoveryUse Decide(const AutosaveSet& set, const SummaryVersion& loaded, bool editable);
}
