#pragma once
#include <QString>
#include <QStringList>

// The database role every client workstation connects as. It owns nothing and
// may only read and write the rows of the tables of KORU and read those of the
// nursing-care system's PAVO; the setup tool creates it and keeps its rights,
// connected with an owner's credentials. Each function runs on the named
// connection and throws DbError.
namespace AppRole {
inline const QString DefaultName = QStringLiteral("koru_app");
// The longest password the client's data-source dialog takes.
inline constexpr int kPasswordMaxLength = 128;

// Lower-case letters, digits and "_", not beginning with a digit or "pg_",
// at most 63 characters: a name that needs no quoting anywhere.
bool IsValidName(const QString& name);
// Printable ASCII of at most kPasswordMaxLength characters (the password is
// sent to the server only as its SCRAM verifier).
bool IsValidPassword(const QString& password);

bool Exists(const QString& name, const QString& connection = QStringLiteral("ADOCPOST"));
// Why an existing role cannot be the client's (one line each; empty when it
// can): it is the user the setup is connected as, a superuser, a member of
// other roles, or it owns objects (default privileges are not objects).
QStringList Unsuitable(const QString& name, const QString& connection = QStringLiteral("ADOCPOST"));
// Removes the default privileges the role set for the objects it would
// create (ALTER DEFAULT PRIVILEGES), in this database: any role may set its
// own, and they are kept as entries the role owns. Returns one line for each
// entry removed (empty when there was none).
QStringList RemoveDefaultPrivileges(const QString& name, const QString& connection = QStringLiteral("ADOCPOST"));
// Creates the role, or takes from an existing one every attribute but LOGIN;
// sets its password when one is given.
void CreateOrUpdate(const QString& name, const QString& password, const QString& connection = QStringLiteral("ADOCPOST"));
// Exactly the client's rights: USAGE on KORU; SELECT, INSERT, UPDATE and
// DELETE on its tables (also those an owner creates later) and the use of its
// sequences, but only SELECT and INSERT on the access log; SELECT on the tables of PAVO when that schema exists. PUBLIC
// loses the CREATE right on KORU.
void GrantRights(const QString& name, const QString& connection = QStringLiteral("ADOCPOST"));
}
