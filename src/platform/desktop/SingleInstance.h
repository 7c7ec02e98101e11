// One program per settings file: a local socket in the user's runtime folder,
// named after the settings file, through which a second start hands its
// items to the program that is already running.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key: what makes two programs the same one (the settings file's path).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: $XDG_RUNTIME_DIR (else the temporary folder), a name
    // made from a hash of the user and the key.
    static QString socketPath(const QString &key);

    // Gives items to a running program and waits (up to timeoutMs) until it
    // has taken them. False when none runs, or it does not answer in time.
    bool handOver(const QStringList &items, int timeoutMs = 800);

    // Starts answering later starts; a socket left by a program that died is
    // replaced. False when the socket cannot be made (the program runs on
    // alone).
    bool listen();

signals:
    void itemsReceived(const QStringList &items);

private:
    void onConnection();
    void onReadable(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};
