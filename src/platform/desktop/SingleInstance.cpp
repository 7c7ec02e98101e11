#include "platform/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace {

// What a program answers once it has taken the items.
constexpr char kTaken = 'k';
// A hand-over larger than this is no hand-over.
constexpr qint64 kMaxMessage = 16 * 1024 * 1024;

QByteArray message(const QStringList &items)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << items;
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame.setVersion(QDataStream::Qt_6_0);
    frame << qint64(body.size());
    return framed + body;
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_path(socketPath(key)) { }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString &key)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    // The user is part of the name: the temporary folder is shared.
    const QByteArray id = QByteArray::number(::getuid()) + '\n' + key.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(24);
    return QDir::cleanPath(folder) + QStringLiteral("/veko-") + QString::fromLatin1(hash);
}

bool SingleInstance::handOver(const QStringList &items, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(m_path);
    // A socket file without a program behind it refuses at once.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message(items));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left)))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        // A program that was killed leaves its socket behind; one that runs
        // would have taken the connection (handOver is tried first).
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(200)) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(m_path);
        if (!server->listen(m_path)) {
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        onReadable(socket);
    }
}

void SingleInstance::onReadable(QLocalSocket *socket)
{
    // A message is its length (8 bytes) and the items; take it once whole.
    constexpr qint64 kHeader = sizeof(qint64);
    if (socket->bytesAvailable() < kHeader)
        return;
    qint64 size = -1;
    {
        QDataStream header(socket->peek(kHeader));
        header.setVersion(QDataStream::Qt_6_0);
        header >> size;
    }
    if (size < 0 || size > kMaxMessage) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeader + size)
        return;
    socket->skip(kHeader);
    QDataStream in(socket->read(size));
    in.setVersion(QDataStream::Qt_6_0);
    QStringList items;
    in >> items;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    // The sender may go now: its items are taken.
    socket->putChar(kTaken);
    socket->flush();
    socket->disconnectFromServer();
    emit itemsReceived(items);
}
