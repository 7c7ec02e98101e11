#include "playback/GivenItems.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "library/PlayOn.h"
#include "library/Playlist.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"

namespace {

// "scheme:" of an address; a path has none. One letter is no scheme (a
// drive, "C:\...").
QString schemeOf(const QString &item)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch match = scheme.match(item);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// What OpenMedia and the playlist are given for an item.
QString addressOfItem(const QString &item)
{
    const QString path = LocalPathOfItem(item);
    return path.isEmpty() ? item : path;
}

} // namespace

QString LocalPathOfItem(const QString &item)
{
    const QString scheme = schemeOf(item);
    if (scheme.isEmpty())
        return item.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(item));
    if (scheme != QLatin1String("file"))
        return QString();
    const QUrl url(item);
    // Only this machine's files: "file://host/..." names another one.
    if (!url.isValid() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost")))
        return QString();
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!bytes.startsWith('/'))
        return QString();
    if (!bytes.isValidUtf8())
        return item;
    return QFile::decodeName(bytes);
}

void OpenGivenItems(const QStringList &items)
{
    if (!Main || items.isEmpty())
        return;
    QStringList rows;
    for (const QString &item : items) {
        const QString address = addressOfItem(item);
        // CR LF separates the rows of a drop: a name holding it cannot be a row.
        if (address.isEmpty() || address.contains(QStringLiteral("\r\n")))
            continue;
        // An item given again keeps its row instead of gaining a copy.
        if (!RowOfAddress(address) && !rows.contains(address))
            rows.append(address);
    }
    if (!rows.isEmpty())
        AddDroppedFiles(rows.join(QStringLiteral("\r\n")));
    if (!Main)
        return;
    const QString first = addressOfItem(items.constFirst());
    // The first item's row becomes the current one once its media starts.
    OpenAsRow(RowOfAddress(first), [&first] { OpenMedia(first); });
}

void OpenGivenItem(const QString &item)
{
    const QString address = addressOfItem(item);
    // An empty address would ask through the open-file dialog instead.
    if (!Main || address.isEmpty())
        return;
    OpenMedia(address);
}
