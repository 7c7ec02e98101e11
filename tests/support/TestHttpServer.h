// A small HTTP/1.1 server on 127.0.0.1 for tests, on the Qt event loop of
// the thread that made it (so the test must spin the loop - QTRY_*,
// QSignalSpy::wait - while a client reads).
//
// Each path is given one behaviour:
//   serve          the bytes at full speed (Range requests answered with 206)
//   serveUnseekable the bytes, always whole from the start: Range is ignored
//                  and no Accept-Ranges is sent (a server that cannot seek)
//   serveThrottled the bytes at a fixed rate in bytes per second
//   serveCut       the bytes, but the connection is closed once the byte at
//                  offset cutAfter would be sent (also for later Range
//                  requests: what lies past the cut is never delivered)
//   serveStatus    an error status (404, 500, ...) with a short body
//   serveStalled   the response headers, then nothing, forever
//   serveGarbage   200 with bytes that are no media in any format
//   serveSilent    nothing at all: the request is read, no answer ever comes
//   serveRaw       the given bytes as the whole answer, in place of an HTTP
//                  response (a server that speaks no HTTP), then closes
// Throttled rates below one byte per pump tick (50 ms) are kept on average,
// so 1 byte per second trickles one byte each second.
// Unknown paths answer 404.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1 at a free port; false on failure.
    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port>/<path>" (path without leading slash works too).
    QString url(const QString &path) const;

    void serve(const QString &path, const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    void serveUnseekable(
        const QString &path, const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    void serveThrottled(const QString &path, const QByteArray &body, qint64 bytesPerSecond,
        const QByteArray &contentType = "application/octet-stream");
    void serveCut(const QString &path, const QByteArray &body, qint64 cutAfter,
        const QByteArray &contentType = "application/octet-stream");
    void serveStatus(const QString &path, int status);
    void serveStalled(const QString &path);
    void serveGarbage(const QString &path, qint64 size = 64 * 1024);
    void serveSilent(const QString &path);
    void serveRaw(const QString &path, const QByteArray &bytes);

    // Requests received for a path so far.
    int requestCount(const QString &path) const;
    // Closes every open connection at once (a server going away).
    void dropConnections();

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

private:
    enum class Mode { Full, Unseekable, Throttled, Cut, Status, Stalled, Silent, Raw };
    struct Route {
        Mode mode = Mode::Full;
        QByteArray body;
        QByteArray contentType;
        qint64 rate = 0;
        qint64 cutAfter = -1;
        int status = 200;
    };
    struct Transfer {
        QPointer<QTcpSocket> socket;
        QByteArray data;   // what remains to be sent
        qint64 rate = 0;   // bytes per second, 0 = at once
        qint64 credit = 0; // byte-milliseconds earned and not yet sent
        bool closeAtEnd = false;
    };

    static QString normalise(const QString &path);
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &method, const QString &path, const QByteArray &range);
    void pump();

    QTcpServer *m_server;
    QTimer *m_pump;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending; // request bytes read so far
    QList<Transfer> m_transfers;
};
