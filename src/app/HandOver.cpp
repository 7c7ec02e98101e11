#include "app/HandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/DataPaths.h"
#include "platform/desktop/SingleInstance.h"
#include "playback/GivenItems.h"
#include "shell/ProgramState.h"

namespace {

// The settings file names the player; its folder may be reached by other
// names (links), and may not exist yet.
QString instanceKey()
{
    const QFileInfo settings(ProgramDataPaths().SettingsFile);
    const QString folder = QFileInfo(settings.path()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(settings.absolutePath()) : folder) + u'/' + settings.fileName();
}

SingleInstance *channel()
{
    static SingleInstance *instance = new SingleInstance(instanceKey(), QCoreApplication::instance());
    return instance;
}

void takeItems(const QStringList &items)
{
    if (!Main)
        return;
    // Out of a minimised state and to the front, where the user looks.
    Main->setWindowState((Main->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    Main->show();
    Main->raise();
    Main->activateWindow();
    OpenGivenItems(items);
}

} // namespace

bool HandOverToRunningPlayer(const QStringList &items)
{
    return !items.isEmpty() && channel()->handOver(items);
}

void AnswerLaterStarts()
{
    if (!channel()->listen())
        return;
    QObject::connect(channel(), &SingleInstance::itemsReceived, channel(), takeItems, Qt::QueuedConnection);
}
