#include "app/HandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/EngineIntent.h"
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

// The desktop lets a window come to the front with the token it gave the
// start the user made; the platform reads it from the environment when the
// window asks to be activated.
void setToken(const char *name, const QByteArray &token)
{
    if (token.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, token);
}

void takeItems(const QStringList &items, const QByteArray &activationToken, const QByteArray &startupId)
{
    if (!Main)
        return;
    LoadEngineNow();
    setToken("XDG_ACTIVATION_TOKEN", activationToken);
    setToken("DESKTOP_STARTUP_ID", startupId);
    // Out of a minimised state and to the front, where the user looks.
    Main->setWindowState((Main->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    Main->show();
    Main->raise();
    Main->activateWindow();
    // A token is good for one activation.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    OpenGivenItems(items);
}

} // namespace

bool HandOverToRunningPlayer(const QStringList &items)
{
    if (items.isEmpty())
        return false;
    HandOverMessage message{items, qgetenv("XDG_ACTIVATION_TOKEN"), qgetenv("DESKTOP_STARTUP_ID")};
    // A token the channel cannot carry is left behind, not the items.
    if (EncodeHandOverMessage(message).isEmpty())
        message.activationToken = message.startupId = QByteArray();
    return channel()->handOver(message);
}

void AnswerLaterStarts()
{
    // Tests make the window's thread busy when the first start arrives.
    bool delayed = false;
    const int delayMs = qEnvironmentVariableIntValue("VEKO_TEST_HANDOVER_DELAY_MS", &delayed);
    if (delayed && delayMs > 0)
        channel()->delayFirstReadForTesting(qMin(delayMs, 60000));
    if (!channel()->listen())
        return;
    QObject::connect(channel(), &SingleInstance::itemsReceived, channel(), takeItems, Qt::QueuedConnection);
}
