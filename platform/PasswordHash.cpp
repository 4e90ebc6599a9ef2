/*
 * Makes and checks password hashes through libsodium. A stored hash is verified directly; a clear
 * value or a missing user costs one verification against a per-process dummy hash instead. When
 * libsodium cannot start, hashing gives an empty string and verification fails.
 */
#include "PasswordHash.h"

#include <sodium.h>

namespace {
bool ensureSodium()
{
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool verify(const QString& stored, const QString& password)
{
    if (!ensureSodium())
        return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    // The stored text carries its own salt and cost settings, so nothing else is needed to repeat
    // the hash.
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}

// A hash of random bytes that nobody knows, made once per process with the
// same settings as the stored hashes; verifying against it costs what a real
// verification costs.
const QString& dummyHash()
{
    static const QString dummy = [] {
        if (!ensureSodium())
            return QString();
        unsigned char secret[32];
        randombytes_buf(secret, sizeof secret);
        return PasswordHash::hash(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(secret), sizeof secret).toBase64()));
    }();
    return dummy;
}
}

bool PasswordHash::isHash(const QString& stored) { return stored.startsWith(QStringLiteral("$argon2id$")); }

QString PasswordHash::hash(const QString& password)
{
    if (!ensureSodium())
        return QString();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool PasswordHash::matches(const QString& stored, const QString& password)
{
    if (isHash(stored))
        return verify(stored, password);
    checkWithoutUser(password);
    const QString plain = stored.trimmed();
    // Without the empty test, a blank stored value would match an empty password. Only the stored
    // side is trimmed, so spaces typed around the password make it differ.
    return !plain.isEmpty() && plain == password;
}

void PasswordHash::checkWithoutUser(const QString& password)
{
    const QString& dummy = dummyHash();
    if (!dummy.isEmpty())
        verify(dummy, password);
}

void PasswordHash::prepareChecks() { dummyHash(); }
