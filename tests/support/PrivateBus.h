// A session bus of the test's own: a dbus-daemon started in a temporary
// folder and ended with the object. Once it is the session bus of the
// process (becomeSessionBus, before anything connects to the session bus),
// the program's desktop services publish on it; the test talks to them
// through client connections of its own.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // Makes it the process's session bus (DBUS_SESSION_BUS_ADDRESS).
    void becomeSessionBus() const;
    // A connection of its own to the bus, under a Qt connection name.
    QDBusConnection client(const QString &connectionName) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// Calls a method and waits for the answer while the event loop runs (the
// service may live in this very thread).
QDBusMessage callAndWait(QDBusConnection &connection, const QString &service, const QString &path,
    const QString &interface, const QString &method, const QVariantList &args = {});
// org.freedesktop.DBus.Properties.Get / Set / GetAll, the same way.
QVariant busProperty(QDBusConnection &connection, const QString &service, const QString &path, const QString &interface,
    const QString &name);
QDBusMessage setBusProperty(QDBusConnection &connection, const QString &service, const QString &path,
    const QString &interface, const QString &name, const QVariant &value);
QVariantMap allBusProperties(
    QDBusConnection &connection, const QString &service, const QString &path, const QString &interface);
