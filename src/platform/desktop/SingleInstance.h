// One program per settings file: a Unix-domain socket in the user's runtime
// folder, named after the settings file, through which a second start hands
// its items to the program that is already running.
//
// The exchange makes one process, and only one, take the items: the sender
// writes its message; the receiver, having read it whole, asks "taken?"
// ('?'); the sender answers "yours" ('Y') and ends, or, having given up
// waiting, closes the socket and opens the items itself. The receiver acts
// only on "yours", and drops the message when the sender is gone.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <list>
#include <memory>
#include <sys/types.h>

#include "platform/desktop/HandOverMessage.h"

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
    // has taken them. False when none runs, or it does not answer in time:
    // then it will not open them either.
    bool handOver(const QStringList &items, int timeoutMs = 800);
    bool handOver(const HandOverMessage &message, int timeoutMs = 800);

    // Starts answering later starts; a socket left by a program that died is
    // replaced. False when the socket cannot be made (the program runs on
    // alone).
    bool listen();

    // Makes the window's thread sleep this long before it first reads the
    // socket, as a thread kept busy would. For tests of the exchange.
    void delayFirstReadForTesting(int ms) { m_firstReadDelayMs = ms; }

signals:
    // The items, and the sender's desktop activation tokens (may be empty).
    void itemsReceived(const QStringList &items, const QByteArray &activationToken, const QByteArray &startupId);

private:
    struct Peer;
    void acceptPeers();
    void readPeer(Peer *peer);
    void closePeer(Peer *peer);

    QString m_path;
    int m_listener = -1;
    ino_t m_socketInode = 0;
    std::list<std::unique_ptr<Peer>> m_peers;
    int m_firstReadDelayMs = 0;
};
