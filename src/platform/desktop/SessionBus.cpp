#include "platform/desktop/SessionBus.h"

#include <QDBusConnection>
#include <QFileInfo>

bool SessionBusAvailable()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists())
            return false;
    }
    return QDBusConnection::sessionBus().isConnected();
}
