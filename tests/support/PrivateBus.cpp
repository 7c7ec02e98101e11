/*
 * Runs a private dbus-daemon on a socket in a temporary folder, reads the address it prints, and
 * stops it on destruction, killing it if terminating is not enough. The free functions wrap a
 * method call and the Properties calls; all go through callAndWait, waiting up to ten seconds.
 */
#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusVariant>

PrivateBus::PrivateBus()
{
    // Without the folder no daemon starts and the address stays empty, so isRunning reports false.
    if (!m_dir.isValid())
        return;
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
        QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + m_dir.path()});
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000))
        return;
    // The address is the first line the daemon prints.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(5000);
    // If the daemon ends before printing, the loop stops and the address read here is empty.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // kill follows only when terminate brings no exit within five seconds; the second wait
        // reaps the process.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

void PrivateBus::becomeSessionBus() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

QDBusConnection PrivateBus::client(const QString &connectionName) const
{
    return QDBusConnection::connectToBus(m_address, connectionName);
}

QDBusMessage callAndWait(QDBusConnection &connection, const QString &service, const QString &path,
    const QString &interface, const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    // BlockWithGui keeps the event loop running while waiting, so a service in this thread can
    // answer; a timeout or error comes back as an error message.
    return connection.call(call, QDBus::BlockWithGui, 10000);
}

QVariant busProperty(QDBusConnection &connection, const QString &service, const QString &path, const QString &interface,
    const QString &name)
{
    const QDBusMessage reply = callAndWait(connection, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    // The value arrives wrapped as a D-Bus variant and is unwrapped once; a failed or empty reply
    // gives an invalid QVariant.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QDBusMessage setBusProperty(QDBusConnection &connection, const QString &service, const QString &path,
    const QString &interface, const QString &name, const QVariant &value)
{
    return callAndWait(connection, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

QVariantMap allBusProperties(
    QDBusConnection &connection, const QString &service, const QString &path, const QString &interface)
{
    const QDBusMessage reply = callAndWait(connection, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"), {interface});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap map;
    // GetAll answers a{sv}, read straight into the map; an error reply gives an empty map.
    reply.arguments().constFirst().value<QDBusArgument>() >> map;
    return map;
}
