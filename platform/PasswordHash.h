#pragma once
#include <QString>

// User passwords are kept only as salted Argon2id hashes in their standard
// text form ("$argon2id$..."), which fits M_USER.PASSW (128 characters).
namespace PasswordHash {
// Empty when the hash cannot be made (the caller then stores nothing).
QString hash(const QString& password);
bool isHash(const QString& stored);
// A hashed value is verified; a value stored in clear by earlier versions is
// compared as plain text after trimming. An empty or blank stored value
// matches nothing. Every call takes the time of one hash verification, so the
// answer's time does not tell a hashed row from a clear one.
bool matches(const QString& stored, const QString& password);
// Takes the time of `matches` for a user ID that has no row, so that the time
// of a refused login does not tell whether the ID exists.
void checkWithoutUser(const QString& password);
// Makes the hash those timed checks verify against; call it before the first
// attempt, or the first check would also take the time of making it.
void prepareChecks();
}
