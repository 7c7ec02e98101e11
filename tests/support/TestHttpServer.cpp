/*
 * Each route is stored under a normalised path and decides how respond answers. onConnection hooks
 * up each new socket, and onReadable gathers bytes until a blank line ends the request head, then
 * parses the method, path and Range and calls respond. Answers sent at once are written whole.
 * Throttled ones become Transfers that the pump timer feeds on each tick by their rate. Silent and
 * stalled ones are kept as open Transfers until dropConnections aborts them.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {
// The pump timer's tick in milliseconds, which is also the time each tick credits to a throttled
// transfer.
constexpr int kPumpMs = 50;

// Reason phrase for status lines and error bodies; codes not listed get a generic phrase.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_pump(new QTimer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
    m_pump->setInterval(kPumpMs);
    connect(m_pump, &QTimer::timeout, this, &TestHttpServer::pump);
}

TestHttpServer::~TestHttpServer()
{
    dropConnections();
}

bool TestHttpServer::start()
{
    // Port 0 lets the system pick a free port; a second call while listening keeps the same port.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(normalise(path));
}

QString TestHttpServer::normalise(const QString &path)
{
    // Both "a.wav" and "/a.wav" become "/a.wav", so routes, counts and URLs share one key.
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

void TestHttpServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    Route r;
    r.body = body;
    r.contentType = contentType;
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveUnseekable(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    Route r;
    r.mode = Mode::Unseekable;
    r.body = body;
    r.contentType = contentType;
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveThrottled(
    const QString &path, const QByteArray &body, qint64 bytesPerSecond, const QByteArray &contentType)
{
    Route r;
    r.mode = Mode::Throttled;
    r.body = body;
    r.contentType = contentType;
    // Rates below one are raised to one byte a second, so a zero or negative rate still sends.
    r.rate = std::max<qint64>(1, bytesPerSecond);
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveCut(
    const QString &path, const QByteArray &body, qint64 cutAfter, const QByteArray &contentType)
{
    Route r;
    r.mode = Mode::Cut;
    r.body = body;
    r.contentType = contentType;
    // Clamped to the body: a cut past the end sends everything, and a negative cut sends nothing.
    r.cutAfter = std::clamp<qint64>(cutAfter, 0, body.size());
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveStatus(const QString &path, int status)
{
    Route r;
    r.mode = Mode::Status;
    r.status = status;
    // For 404 the body reads "<html><body>404 Not Found</body></html>".
    r.body = "<html><body>" + QByteArray::number(status) + " " + reason(status) + "</body></html>\n";
    r.contentType = "text/html";
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveStalled(const QString &path)
{
    Route r;
    r.mode = Mode::Stalled;
    r.contentType = "application/octet-stream";
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveGarbage(const QString &path, qint64 size)
{
    // Plain text of one repeated line: no container, codec or playlist
    // format recognises it.
    const QByteArray line = "this is not a media file, only a line of text repeated.\n";
    QByteArray body;
    // Whole lines are added until size is reached, then the tail is cut, so the body is exactly
    // size bytes long.
    while (body.size() < size)
        body += line;
    body.truncate(size);
    serve(path, body, "application/octet-stream");
}

void TestHttpServer::serveSilent(const QString &path)
{
    Route r;
    r.mode = Mode::Silent;
    m_routes.insert(normalise(path), r);
}

void TestHttpServer::serveRaw(const QString &path, const QByteArray &bytes)
{
    Route r;
    r.mode = Mode::Raw;
    r.body = bytes;
    m_routes.insert(normalise(path), r);
}

int TestHttpServer::requestCount(const QString &path) const
{
    return m_requests.value(normalise(path), 0);
}

void TestHttpServer::dropConnections()
{
    // The list is emptied before the aborts, so any signal an abort emits meets no stale
    // transfers.
    const QList<Transfer> transfers = m_transfers;
    m_transfers.clear();
    for (const Transfer &t : transfers) {
        if (t.socket)
            t.socket->abort();
    }
    // Accepted sockets are children of the server, so this also reaches connections that hold no
    // transfer, such as ones still sending their request.
    const QList<QTcpSocket *> sockets = m_server->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

quint16 TestHttpServer::closedPort()
{
    // Listens on a free port, reads its number and closes again, so right afterwards connections
    // to that port are refused.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9; // discard port: nothing listens on a test machine
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Drops the socket's partial request buffer when the socket is deleted.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
}

void TestHttpServer::onReadable(QTcpSocket *socket)
{
    // Each socket keeps its unread request bytes here until a full head arrives; bytes after the
    // blank line stay for a later request.
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    // Lines are split on LF and trimmed, so CR is dropped: "GET /a.wav?x=1 HTTP/1.1" gives the
    // method GET and the target /a.wav?x=1.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray range;
    for (const QByteArray &line : lines) {
        // Header names match in any case, and a later Range line replaces an earlier one.
        if (line.toLower().startsWith("range:"))
            range = line.mid(6).trimmed();
    }
    QString path = QString::fromLatin1(requestLine.value(1));
    // The query is cut off, so /a.wav?x=1 is counted and routed as /a.wav.
    path = path.section(QLatin1Char('?'), 0, 0);
    respond(socket, requestLine.value(0), path, range);
}

void TestHttpServer::respond(QTcpSocket *socket, const QByteArray &method, const QString &path, const QByteArray &range)
{
    // Counted before the lookup, so requests for unknown paths are counted too.
    m_requests[path] += 1;
    const auto it = m_routes.constFind(path);
    Route route;
    if (it == m_routes.constEnd()) {
        route.mode = Mode::Status;
        route.status = 404;
        route.body = "<html><body>404 Not Found</body></html>\n";
        route.contentType = "text/html";
    } else {
        route = *it;
    }

    QByteArray header;
    Transfer transfer;
    transfer.socket = socket;
    transfer.closeAtEnd = true;

    if (route.mode == Mode::Silent) {
        transfer.closeAtEnd = false; // the connection stays open, unanswered
        m_transfers.append(transfer);
        return;
    }
    if (route.mode == Mode::Raw) {
        socket->write(route.body);
        socket->disconnectFromHost();
        return;
    }

    if (route.mode == Mode::Status) {
        header = "HTTP/1.1 " + QByteArray::number(route.status) + " " + reason(route.status)
            + "\r\n"
              "Content-Type: "
            + route.contentType
            + "\r\n"
              "Content-Length: "
            + QByteArray::number(route.body.size())
            + "\r\n"
              "Connection: close\r\n\r\n";
        // A HEAD request gets the same headers, Content-Length included, but no body.
        transfer.data = method == "HEAD" ? QByteArray() : route.body;
    } else if (route.mode == Mode::Stalled) {
        header = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType + "\r\nConnection: close\r\n\r\n";
        transfer.closeAtEnd = false; // and no data: the client waits forever
    } else {
        const qint64 size = route.body.size();
        qint64 first = 0;
        qint64 last = size - 1;
        bool partial = false;
        static const QRegularExpression bytes(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
        // A server that cannot seek ignores the range asked for.
        const QRegularExpressionMatch m
            = bytes.match(route.mode == Mode::Unseekable ? QString() : QString::fromLatin1(range));
        // "bytes=-", with both ends empty, counts as no range and gets the full 200 answer.
        if (m.hasMatch() && !(m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
            if (m.captured(1).isEmpty()) {
                // Suffix form: with a size of 1000, "bytes=-100" runs from 900 to 999; a suffix
                // longer than the body starts at 0.
                first = std::max<qint64>(0, size - m.captured(2).toLongLong());
            } else {
                first = m.captured(1).toLongLong();
                if (!m.captured(2).isEmpty())
                    last = std::min(last, m.captured(2).toLongLong());
            }
            partial = true;
        }
        // A start at or past the end gets 416, naming the full size, with no body.
        if (partial && first >= size) {
            header = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size)
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            // This is zero when the end lies below the start, as with "bytes=600-500", or when the
            // body is empty.
            const qint64 length = std::max<qint64>(0, last - first + 1);
            header = QByteArray("HTTP/1.1 ") + (partial ? "206 Partial Content" : "200 OK")
                + "\r\n"
                  "Content-Type: "
                + route.contentType
                + "\r\n"
                  "Content-Length: "
                + QByteArray::number(length) + "\r\n";
            if (route.mode != Mode::Unseekable)
                header += "Accept-Ranges: bytes\r\n";
            if (partial)
                header += "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                    + QByteArray::number(size) + "\r\n";
            header += "Connection: close\r\n\r\n";
            qint64 end = first + length; // one past the last byte sent
            if (route.mode == Mode::Cut)
                end = std::min(end, route.cutAfter);
            if (method != "HEAD" && end > first)
                transfer.data = route.body.mid(first, end - first);
            if (route.mode == Mode::Throttled)
                transfer.rate = route.rate;
        }
    }

    socket->write(header);
    // Unthrottled answers are written at once, and stalled ones stay listed with their socket
    // open.
    if (transfer.rate == 0) {
        socket->write(transfer.data);
        transfer.data.clear();
        if (transfer.closeAtEnd)
            socket->disconnectFromHost();
        else
            m_transfers.append(transfer); // kept open
        return;
    }
    // Throttled data waits in the list for the pump, which is started only when it is idle.
    m_transfers.append(transfer);
    if (!m_pump->isActive())
        m_pump->start();
}

void TestHttpServer::pump()
{
    for (qsizetype i = 0; i < m_transfers.size();) {
        Transfer &t = m_transfers[i];
        if (!t.socket) {
            m_transfers.removeAt(i);
            continue;
        }
        if (t.rate > 0 && !t.data.isEmpty()) {
            // Credit is counted in byte-milliseconds. At 80000 bytes a second, one 50 ms tick
            // earns 4000000, which sends 4000 bytes. At 1 byte a second, the credit reaches 1000
            // after twenty ticks and sends one byte.
            t.credit += t.rate * kPumpMs;
            const qint64 chunk = std::min<qint64>(t.credit / 1000, t.data.size());
            if (chunk > 0) {
                t.socket->write(t.data.left(chunk));
                t.data.remove(0, chunk);
                // Only what was sent is charged, so fractions of a byte carry over into the next
                // tick.
                t.credit -= chunk * 1000;
            }
        }
        // Finished throttled transfers close and leave the list; stalled and silent ones, with
        // rate 0, stay.
        if (t.rate > 0 && t.data.isEmpty() && t.closeAtEnd) {
            t.socket->disconnectFromHost();
            m_transfers.removeAt(i);
            continue;
        }
        ++i;
    }
    const bool throttling
        = std::any_of(m_transfers.cbegin(), m_transfers.cend(), [](const Transfer &t) { return t.rate > 0; });
    // The timer stops once no throttled transfer remains, so transfers that are only held open
    // don't keep it ticking.
    if (!throttling)
        m_pump->stop();
}
