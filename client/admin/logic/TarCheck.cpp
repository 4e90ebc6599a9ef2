/*
 * Steps through a tar file by its 512-byte headers, seeking past the data so that even a large
 * archive is checked quickly.
 */
#include "TarCheck.h"

#include <QFile>

namespace {
constexpr qint64 kBlock = 512;

bool isZeroBlock(const QByteArray& block) { return block.count('\0') == block.size(); }
}

bool TarCheck::IsTar(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(kBlock);
    return header.size() == kBlock && header.mid(257, 5) == "ustar";
}

bool TarCheck::IsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 total = f.size();
    qint64 at = 0;
    while (at + kBlock <= total) {
        f.seek(at);
        const QByteArray header = f.read(kBlock);
        if (isZeroBlock(header))
            return true;
        bool ok = false;
        const qint64 size = header.mid(124, 12).trimmed().replace('\0', "").toLongLong(&ok, 8);
        if (!ok)
            return false;
        // Data fills whole blocks: a size field of octal 1001 is 513 bytes, rounded up to 1024, so
        // the next header lies 1536 bytes on.
        at += kBlock + (size + kBlock - 1) / kBlock * kBlock;
    }
    return false;
}
