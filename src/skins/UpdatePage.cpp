#include "skins/UpdatePage.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/MessageBox.h"
#include "shell/ProgramState.h"

void OpenUpdatePage()
{
    const QString address = QString::fromLatin1(UpdatePageAddress);
    // False when no browser could be started: the user would otherwise wait
    // for a page that never comes.
    if (!QDesktopServices::openUrl(QUrl(address)))
        ShowMessageBox(Main, QMessageBox::Information, QStringLiteral("Veko播放器："),
            QStringLiteral("对不起，无法打开浏览器！请手动访问：") + address);
}
