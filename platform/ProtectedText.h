#pragma once
#include <QString>

// Protection of secrets kept in per-user files (the database password in
// koru.ini). The key is random per user and lives in a folder only that user
// can read, so the file alone never reveals the secret.
namespace ProtectedText {
// "KPROT1:" followed by base64 of nonce and ciphertext. Empty stays empty.
QString protect(const QString& plain);
// A protected value is opened; anything else is returned unchanged, so values
// written in clear by earlier versions still work. Empty when a protected
// value cannot be opened (wrong user, damaged file).
QString unprotect(const QString& stored);
bool isProtected(const QString& stored);
}
