#pragma once
#include "BackupSettings.h"

#include <QString>
#include <atomic>
#include <functional>

// Loading a backup without risking the data it replaces. The archive is read
// first (its listing must succeed, and says which database it was taken of
// and when). The restore program then only writes the archive's statements,
// and one psql session applies them inside a single transaction of its own:
// the schemas KORU and PAVO are renamed aside, the statements run, KORU must
// be back, and the renamed schemas are dropped; only then is COMMIT sent.
// Whatever ends before that — the client, either program, the connection —
// the server rolls the whole of it back and the old schemas stand as they
// were; after it, the restored data stand. There is no moment at which a
// workstation finds no KORU.
//
// Both programs log in with the window's fields (the owner that designed the
// database): the client's own role owns nothing and may not rename schemas.
namespace SafeRestore {
enum class Result {
    Restored,
    CannotStart, // a program could not be started
    NotAnArchive, // the listing failed: nothing was touched
    Failed, // the restore failed: the data are as they were
    Stopped, // stopped on request before the end: the data are as they were
};
struct Outcome {
    Result result = Result::Failed;
    // The programs' or the server's own words.
    QString detail;
};
using OutputSink = std::function<void(const QString&)>;

// What the archive's table of contents says about it.
struct Archive {
    Result result = Result::Failed; // Restored: readable
    QString detail; // why it is not
    QString database; // the database it was taken of
    QString createdAt; // "yyyy/MM/dd hh:mm:ss", the dumping machine's clock
    int entries = 0; // the objects and data it holds, one step each
};
Archive Inspect(const BackupSettings& s, const QString& file, const QString& passFile);
// "バックアップファイル: データベース「…」 作成日時 …" for the question before a restore.
QString Describe(const Archive& a);

// How a restore in progress is followed and stopped. `onStep` gets the
// number of the archive's entries the restore program has taken up so far.
// `stop`, once set, ends the restore as a failure would, the old data kept —
// up to the moment everything was loaded and only the commit is left; from
// then on it is too late, and the restore ends as Restored. The older
// servers' command line changes the data as it goes and cannot be stopped.
struct Follow {
    std::function<void(int)> onStep;
    const std::atomic_bool* stop = nullptr;
};
// Whether a restore of these settings can be stopped without harm.
bool CanStop(const BackupSettings& s);

Outcome Run(
    const BackupSettings& s, const QString& file, const QString& passFile, const OutputSink& onOutput, const Follow& follow = {});
}
