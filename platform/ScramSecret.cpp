/*
 * Turns a password into a salted verifier by slow key derivation, then derives from that result
 * one key that is stored hashed and one that is stored as it is. Verifier() checks the password
 * and initialises libsodium before drawing the salt; the helpers below it work on raw bytes.
 */
#include "ScramSecret.h"

#include <QByteArray>
#include <sodium.h>

namespace {
constexpr int kIterations = 4096; // the server's own default
constexpr int kSaltBytes = 16;

// The init/update/final form takes a key of any length, as a password needs; the one-shot call
// expects exactly 32 bytes.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    QByteArray out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.constData()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.constData()), message.size());
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray sha256(const QByteArray& data)
{
    QByteArray out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(
        reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    return out;
}

// Hi() of the SCRAM rules: PBKDF2 with HMAC-SHA-256, one block.
QByteArray saltedPassword(const QByteArray& password, const QByteArray& salt)
{
    // The salt is followed by block number 1 as four big-endian bytes; the explicit length keeps
    // its zero bytes. One block suffices because its 32 bytes are the whole key wanted.
    QByteArray u = hmac(password, salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray result = u;
    // The first round is done above, so 4095 remain. Each hashes the previous round's output and
    // is XORed into the result.
    for (int i = 1; i < kIterations; ++i) {
        u = hmac(password, u);
        for (int b = 0; b < result.size(); ++b)
            result[b] = char(result[b] ^ u[b]);
    }
    return result;
}
}

bool ScramSecret::IsUsablePassword(const QString& password)
{
    if (password.isEmpty())
        return false;
    // Space is accepted, control characters and DEL are not. This also makes toLatin1() in
    // Verifier() lossless.
    for (const QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

QString ScramSecret::Verifier(const QString& password)
{
    if (!IsUsablePassword(password) || sodium_init() < 0)
        return QString();
    QByteArray salt(kSaltBytes, '\0');
    randombytes_buf(salt.data(), salt.size());
    const QByteArray salted = saltedPassword(password.toLatin1(), salt);
    // The client key is kept only as a hash, enough to check a login proof but not to produce one.
    const QByteArray storedKey = sha256(hmac(salted, QByteArrayLiteral("Client Key")));
    const QByteArray serverKey = hmac(salted, QByteArrayLiteral("Server Key"));
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
            QString::fromLatin1(serverKey.toBase64()));
}
