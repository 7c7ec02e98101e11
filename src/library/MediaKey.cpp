#include "library/MediaKey.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

namespace {

constexpr qint64 kBlock = 64 * 1024;

} // namespace

QString LocalMediaPath(const QString &address)
{
    if (address.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QUrl(address).toLocalFile();
    // Relative paths and other schemes give an empty path, so MediaKey falls back to the "url:"
    // key.
    if (address.startsWith(QLatin1Char('/')))
        return address;
    return QString();
}

QString LocalFileKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray head = file.read(kBlock);
    // An empty file reads nothing and still gets a key: size 0 and the hash of no data.
    if (head.isEmpty() && size > 0)
        return QString(); // a folder, or unreadable after all
    hash.addData(head);
    // Example: for a 100 KiB file the second read starts at 36 KiB. A file of 64 KiB or less is
    // hashed in one read.
    if (size > kBlock) {
        // The last block, overlapping the first in a file below 128 KiB.
        if (!file.seek(std::max(size - kBlock, qint64(0))))
            return QString();
        hash.addData(file.read(kBlock));
    }
    return QStringLiteral("file:%1:%2").arg(size).arg(QString::fromLatin1(hash.result().toHex()));
}

QString MediaKey(const QString &address)
{
    const QString path = LocalMediaPath(address);
    if (!path.isEmpty())
        return LocalFileKey(path);
    return QStringLiteral("url:") + address;
}
