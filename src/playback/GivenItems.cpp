#include "playback/GivenItems.h"

#include <QUrl>

#include "playback/OpenMedia.h"

QString LocalPathOfItem(const QString &item)
{
    if (!item.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        return item;
    const QUrl url(item);
    return url.isLocalFile() ? url.toLocalFile() : item;
}

void OpenGivenItem(const QString &item)
{
    const QString address = LocalPathOfItem(item);
    // An empty address would ask through the open-file dialog instead.
    if (address.isEmpty())
        return;
    OpenMedia(address);
}
