#include "platform/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// The receiver's question once it has the whole message, and the sender's
// answer that hands the items over.
constexpr char kAsk = '?';
constexpr char kYours = 'Y';
// Senders served at once (any process of the user can connect, and each
// holds a buffer).
constexpr std::size_t kMaxPeers = 8;
// A sender that neither finishes nor goes is dropped after this long; a real
// one gives up long before.
constexpr int kPeerLifetimeMs = 30000;
constexpr qsizetype kReadChunk = 64 * 1024;

// Closes the descriptor it holds when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool addressOf(const QString &path, sockaddr_un *address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, name.constData(), std::size_t(name.size()));
    return true;
}

int connectTo(int fd, const sockaddr_un &address)
{
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Waits for the descriptor to become ready; false when the time is over.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Something answers on the socket: a program runs behind it (a full backlog
// counts, as the program is then busy, not gone).
bool answers(const sockaddr_un &address)
{
    Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (probe.get() < 0)
        return false;
    return connectTo(probe.get(), address) == 0 || errno == EAGAIN;
}

} // namespace

struct SingleInstance::Peer {
    explicit Peer(int socket) : fd(socket) { }
    Descriptor fd;
    QSocketNotifier *notifier = nullptr;
    QTimer *lifetime = nullptr;
    QByteArray buffer;
    bool asked = false; // the message is whole and "taken?" was sent
    HandOverMessage message;
};

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_path(socketPath(key)) { }

SingleInstance::~SingleInstance()
{
    while (!m_peers.empty())
        closePeer(m_peers.front().get());
    if (m_listener < 0)
        return;
    ::close(m_listener);
    // The file is removed only while it is still this program's.
    struct stat info { };
    if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && info.st_ino == m_socketInode)
        ::unlink(QFile::encodeName(m_path).constData());
}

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
    return handOver(HandOverMessage{items, {}, {}}, timeoutMs);
}

bool SingleInstance::handOver(const HandOverMessage &message, int timeoutMs)
{
    const QByteArray bytes = EncodeHandOverMessage(message);
    sockaddr_un address;
    if (bytes.isEmpty() || !addressOf(m_path, &address))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    // No socket, or one without a program behind it, refuses at once; a
    // full backlog means a busy program: try again while there is time.
    while (connectTo(fd.get(), address) != 0) {
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd.get(), bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLOUT, deadline))
                return false;
        } else if (n < 0 && errno != EINTR)
            return false;
    }
    char question = 0;
    for (;;) {
        const ssize_t n = ::recv(fd.get(), &question, 1, 0);
        if (n == 1)
            break;
        if (n == 0)
            return false;
        if (errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLIN, deadline))
                return false; // given up: closing the socket tells the receiver
        } else if (errno != EINTR)
            return false;
    }
    // Once "yours" is written the items are the receiver's.
    return question == kAsk && ::send(fd.get(), &kYours, 1, MSG_NOSIGNAL) == 1;
}

bool SingleInstance::listen()
{
    if (m_listener >= 0)
        return true;
    sockaddr_un address;
    if (!addressOf(m_path, &address))
        return false;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    const auto bindTo = [&] { return ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address); };
    if (bindTo() != 0) {
        // A program that was killed leaves its socket behind; one that runs
        // would have taken the connection (handOver is tried first).
        if (errno != EADDRINUSE || answers(address))
            return false;
        ::unlink(address.sun_path);
        if (bindTo() != 0)
            return false;
    }
    // Only the user may connect; nobody can before listen().
    struct stat info { };
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::lstat(address.sun_path, &info) != 0
        || ::listen(fd.get(), int(kMaxPeers)) != 0) {
        ::unlink(address.sun_path);
        return false;
    }
    m_socketInode = info.st_ino;
    m_listener = fd.release();
    auto *notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::acceptPeers()
{
    if (m_firstReadDelayMs > 0)
        QThread::msleep(ulong(std::exchange(m_firstReadDelayMs, 0)));
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: all taken; anything else: try at the next call
        }
        auto peer = std::make_unique<Peer>(socket);
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != ::getuid())
            continue; // closed as the peer goes
        // Connections that sit idle do not keep a real start out: the oldest
        // that has not been asked makes room (one that was asked may be
        // handing its items over right now).
        if (m_peers.size() >= kMaxPeers) {
            const auto idle = std::find_if(m_peers.begin(), m_peers.end(), [](const auto &q) { return !q->asked; });
            if (idle == m_peers.end())
                continue;
            closePeer(idle->get());
        }
        Peer *p = peer.get();
        p->notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(p->notifier, &QSocketNotifier::activated, this, [this, p] { readPeer(p); });
        p->lifetime = new QTimer(this);
        p->lifetime->setSingleShot(true);
        connect(p->lifetime, &QTimer::timeout, this, [this, p] {
            // "Yours" may have come just now.
            if (p->asked)
                readPeer(p);
            if (std::any_of(m_peers.begin(), m_peers.end(), [p](const auto &q) { return q.get() == p; }))
                closePeer(p);
        });
        p->lifetime->start(kPeerLifetimeMs);
        m_peers.push_back(std::move(peer));
    }
}

void SingleInstance::readPeer(Peer *peer)
{
    const int fd = peer->fd.get();
    if (peer->asked) {
        char answer = 0;
        ssize_t n;
        do {
            n = ::recv(fd, &answer, 1, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EAGAIN)
            return;
        // The sender gave up (the socket closed) or said something else.
        const bool taken = n == 1 && answer == kYours;
        const HandOverMessage message = std::move(peer->message);
        closePeer(peer);
        if (taken)
            emit itemsReceived(message.items, message.activationToken, message.startupId);
        return;
    }
    for (;;) {
        const qsizetype before = peer->buffer.size();
        peer->buffer.resize(before + kReadChunk);
        const ssize_t n = ::recv(fd, peer->buffer.data() + before, kReadChunk, 0);
        peer->buffer.resize(before + std::max<qsizetype>(n, 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            closePeer(peer); // gone before the message was whole
            return;
        }
        const HandOverFrame frame = ReadHandOverFrame(peer->buffer);
        if (frame.status == HandOverFrame::Incomplete)
            continue;
        // Nothing may follow the message before the question.
        if (frame.status == HandOverFrame::Invalid || frame.consumed != peer->buffer.size()
            || ::send(fd, &kAsk, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
            closePeer(peer);
            return;
        }
        peer->message = frame.message;
        peer->buffer = QByteArray();
        peer->asked = true;
        return;
    }
}

void SingleInstance::closePeer(Peer *peer)
{
    // The notifier may be the caller: it goes once its signal has returned.
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    peer->lifetime->stop();
    peer->lifetime->deleteLater();
    m_peers.remove_if([peer](const auto &p) { return p.get() == peer; });
}
