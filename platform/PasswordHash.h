#pragma once
#include <QString>

// User passwords are kept only as salted Argon2id hashes in their standard
// text form ("$argon2id$..."), which fits M_USER.PASSW (128 characters).
namespace PasswordHash {
QString hash(const QString& password);
bool isHash(const QString& stored);
// A hashed value is verified; a value stored in clear by earlier versions is
// compared as plain text after trimming.
bool matches(const QString& stored, const QString& password);
}
