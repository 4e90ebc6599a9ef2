#pragma once
#include <QString>

struct SummaryTexts;
struct SummaryVersion;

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
};

// What the editor does with a recovered set once it has loaded the summary.
enum class RecoveryUse {
    Restore, // the memos take the recovered texts
    Compare, // the summary changed since: the texts are shown beside it, not put in
    Nothing  // the recovered texts are what is stored: nothing to bring back
};

// The six files of one set in a folder: five texts and "KNO.txt", the marker
// that a whole set was written. No window and no database: the editor and the
// main window's restore check both go through these.
namespace AutosaveFiles {
// Writes the set. The marker goes first and comes back last, and every file
// is written under a temporary name and renamed over the old one, so a crash
// at any moment leaves either no marker or a complete set. A text that code
// page 932 cannot hold whole is written as UTF-8 with a byte-order mark, so
// what comes back is what was typed. The files are readable by their owner
// alone. False with `error` set when a file cannot be written.
bool Write(const QString& folder, const AutosaveSet& set, QString* error);

// True when the marker exists.
bool MarkerExists(const QString& folder);

// Reads the set: a marker line that is not a whole number reads as 0, a
// missing line or file as 0 or an empty text; a non-empty text comes back
// with CR LF between and after its lines.
AutosaveSet Read(const QString& folder);

// Deletes the six files; a missing one is no error.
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
