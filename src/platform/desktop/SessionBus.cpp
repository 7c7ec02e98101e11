/*
 * Tells whether a session bus can be used without one being launched, and can point the bus
 * address at a path that cannot exist. g_held records that this code set the address, so release
 * unsets only that, and while held availability answers false without connecting.
 */
#include "platform/desktop/SessionBus.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace {

bool g_held = false;

bool busAnnounced()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

bool SessionBusAvailable()
{
    if (g_held || !busAnnounced())
        return false;
    return QDBusConnection::sessionBus().isConnected();
}

void HoldOffSessionBusLaunch()
{
    if (g_held || busAnnounced())
        return;
    // Nothing can exist below a device file: connecting fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    g_held = true;
}

void ReleaseSessionBusLaunchHold()
{
    if (!g_held)
        return;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_held = false;
}
