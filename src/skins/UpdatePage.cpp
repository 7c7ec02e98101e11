#include "skins/UpdatePage.h"

#include <QDesktopServices>
#include <QUrl>

void OpenUpdatePage()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(UpdatePageAddress)));
}
