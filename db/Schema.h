#pragma once
#include <QString>
#include <QStringList>

// The table definitions both programs share, one SQL text per table, carried
// inside the program.
namespace Schema {
// Tables in the order in which they are checked and created.
const QStringList& TableNames();
// The statements that create one table (CREATE TABLE, owner, comments).
QStringList CreateStatements(const QString& table);
// True when "KORU"."table" exists (information schema). Throws DbError.
bool TableExists(const QString& schema, const QString& table);
// Creates the schema KORU and every missing table and index; returns the
// tables created.
QStringList CreateMissing();
// Creates the indexes of the definitions that an existing table lacks. A
// unique index that the stored rows already break is not created: the
// DbError names each group of rows that share its key.
void CreateMissingIndexes();
// Creates the trigram indexes of the contains-searches when the server offers
// pg_trgm (adding the extension where allowed); without it nothing happens.
void CreateTrigramIndexes();
// Gives the access log (D_ACCESSLOG) its triggers again: the server stamps
// each row's time, database user and workstation address itself, and refuses
// UPDATE, DELETE and TRUNCATE to every role but the table's owner. Safe to run
// on every update. Throws DbError.
void ProtectAccessLog(const QString& connection = QStringLiteral("ADOCPOST"));
// Runs a definition statement unprepared (the driver's placeholder rewriting
// must not see it) on the named connection. Throws DbError.
void ExecDdl(const QString& sql, const QString& connection = QStringLiteral("ADOCPOST"));
}
