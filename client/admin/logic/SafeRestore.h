#pragma once
#include "BackupSettings.h"

#include <QString>
#include <functional>

// Loading a backup without risking the data it replaces. The archive is read
// first (its listing must succeed); the schemas KORU and PAVO are then renamed
// aside in one statement instead of being dropped, and the restore program
// runs in a single transaction that stops at its first error. Only when it
// succeeds and KORU is back are the renamed schemas dropped; otherwise what it
// created is removed and the old schemas take their names again.
//
// The schemas are renamed by the login of the window's fields (the owner that
// designed the database), on a connection of its own to the same server,
// port and database the restore program loads: the client's own role owns
// nothing and may not rename them.
namespace SafeRestore {
enum class Result {
    Restored,
    CannotStart,  // the restore program could not be started
    NotAnArchive, // the listing failed: nothing was touched
    Failed,       // the restore failed: the data are as they were
};
struct Outcome {
    Result result = Result::Failed;
    // The program's or the server's own error text; with Restored, why the
    // renamed old schemas could not be dropped.
    QString detail;
};
using OutputSink = std::function<void(const QString&)>;

// `dataSource` is the client's ODBC data source, whose driver the owner's
// connection uses; its server, port and database come from the fields.
Outcome Run(const BackupSettings& s, const QString& file, const QString& dataSource, const QString& passFile,
            const OutputSink& onOutput);
}
