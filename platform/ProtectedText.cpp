/*
 * Encrypts text with libsodium's secretbox, which both hides it and detects changes, and turns the
 * result into prefixed base64. Both directions need ensureSodium() to succeed before userKey()
 * supplies the key, which is created on first use. Failures come back as an empty string, not as
 * an error.
 */
#include "ProtectedText.h"
#include "AppData.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <sodium.h>

namespace {

const QString kPrefix = QStringLiteral("KPROT1:");

bool ensureSodium()
{
    // A static local runs sodium_init() once and keeps its result. It returns 1 when the library
    // was already initialised, so only a negative value is failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QByteArray userKey()
{
    const QString dir = UserSecretFolder();
    const QString path = dir + QStringLiteral("koru.key");
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        // secretbox reads exactly 32 key bytes, so a file of another length cannot serve as a key.
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
    }
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // commit() renames a finished temporary file into place and fails if a write failed, so no
    // half-written key appears. Only a saved key is returned, since text encrypted under an
    // unsaved one could never be opened.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
    if (!out.commit())
        return {};
    return key;
}

} // namespace

bool ProtectedText::isProtected(const QString& stored) { return stored.startsWith(kPrefix); }

QString ProtectedText::protect(const QString& plain)
{
    if (plain.isEmpty() || !ensureSodium())
        return plain.isEmpty() ? plain : QString();
    const QByteArray key = userKey();
    if (key.isEmpty())
        return QString();
    const QByteArray msg = plain.toUtf8();
    // Layout: 24 bytes nonce, 16 bytes authentication tag, then the ciphertext. A 10-byte message
    // gives 50 bytes, or 68 base64 characters.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under one key, so each call draws a new one and equal texts give
    // different results.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(msg.constData()),
        msg.size(), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

QString ProtectedText::unprotect(const QString& stored)
{
    if (!isProtected(stored))
        return stored;
    if (!ensureSodium())
        return QString();
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // Anything under 40 bytes would make the plain length computed below negative.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return QString();
    const QByteArray key = userKey();
    if (key.isEmpty())
        return QString();
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const int cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // The tag is checked before decryption, so a wrong key or altered data gives a nonzero result.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES, cipherLen,
            nonce, reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return QString();
    return QString::fromUtf8(plain);
}
