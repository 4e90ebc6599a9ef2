#pragma once
#include <QString>

// The form in which PostgreSQL stores a password for SCRAM-SHA-256
// ("SCRAM-SHA-256$4096:salt$StoredKey:ServerKey"). A role's password is sent
// to the server only in this form, so the password itself never appears in a
// statement, the server's log or its statistics.
namespace ScramSecret {
// True for what the verifier can be made from: printable ASCII, which the
// server's and the client library's preparation of a password leave as it is.
bool IsUsablePassword(const QString& password);
// The verifier with a fresh random salt; empty when the password is not usable.
QString Verifier(const QString& password);
}
