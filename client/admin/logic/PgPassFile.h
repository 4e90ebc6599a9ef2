#pragma once
#include <QString>

// PostgreSQL's password file, through which the dump and restore programs get
// the password: never on their command line. The file is the client's own
// (handed to the programs by PGPASSFILE), not the user's ~/.pgpass.
namespace PgPassFile {
// "postgresql/pgpass.conf" in the user's application-data folder.
QString Path();
// A field as the file format needs it: ":" and "\" escaped with "\".
QString Escape(const QString& field);
// Writes the entry host:port:database:user:password, every field trimmed and
// escaped. The first line that matches a connection wins, so an entry for the
// same host, port, database and user replaces the old one instead of being
// appended after it. The file is readable by its owner alone (libpq ignores a
// password file others may read) and is replaced whole. False when it cannot
// be written.
bool WriteEntry(const QString& path, const QString& host, const QString& port, const QString& database, const QString& user,
    const QString& password);
}
