// One libmpv core, set up for embedding: no user configuration, no scripts,
// no key or mouse bindings of the engine, no on-screen controller, no
// terminal, no files loaded beside the media on the engine's own initiative.
//
// Events are drained on the thread that started their delivery: the engine's
// wakeup callback only queues one call of the notifier there, a QObject the
// core owns, so a call still queued when the core goes is dropped by Qt.
#pragma once

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <mpv/client.h>

// Says on its own thread that the engine has events (at most one call queued).
class MpvEventNotifier : public QObject {
    Q_OBJECT
public:
    // Engine thread: queues one call of notify(), unless one is queued.
    void wake();

signals:
    void eventsPending();

private:
    void notify();

    std::atomic<bool> m_queued{false};
};

class MpvCore {
public:
    // videoOutput: "libmpv" (render API) or "null". hwdec: the engine's
    // choice of hardware decoding ("no", or "auto-safe" where a GPU renders).
    explicit MpvCore(const QString &videoOutput, const QString &hwdec = QStringLiteral("no"));
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    bool isValid() const { return m_handle != nullptr; }
    mpv_handle *handle() const { return m_handle; }

    // Starts event delivery: onEvents runs on the calling thread, in the
    // receiver's context (not once the receiver is gone), whenever the
    // engine has something to say; it takes the events with nextEvent().
    void startEvents(QObject *receiver, std::function<void()> onEvents);
    // The next pending event, or nullptr when there is none. The pointer is
    // valid until the next call. The engine's log messages are written to
    // the program's log on the way (and still handed out); replies to
    // property writes are not handed out, a refused write is logged.
    mpv_event *nextEvent();
    // Stops event delivery; no callback runs once this returns.
    void stopEvents();

    // Property writes are queued, never waited for: the engine applies them
    // on its core thread in order with the commands queued around them (one
    // first-in, first-out queue in libmpv 0.35; its header reserves the right
    // to reorder asynchronous requests, and track choices and the video's
    // reselection rely on the order). False when the write could not be
    // queued.
    bool setString(const char *name, const QString &value);
    bool setFlag(const char *name, bool value);
    bool setDouble(const char *name, double value);
    // Reads a property, waiting for the core thread, which may be busy for
    // a good part of a second: for tests and tools, never for the window's
    // thread. An invalid QVariant when unavailable.
    QVariant get(const char *name) const;
    // Asks for a property without waiting; the reply event carries replyId.
    bool getAsync(quint64 replyId, const char *name, mpv_format format);
    // Reports changes of the property as events carrying observerId.
    bool observe(quint64 observerId, const char *name, mpv_format format);

    // Runs a command without waiting for it; the reply event carries
    // replyId. Returns false when the command could not be queued.
    bool commandAsync(quint64 replyId, const QStringList &args);
    // The same with named arguments ("name" is the command's name).
    bool commandAsyncNamed(quint64 replyId, const QList<std::pair<QByteArray, QString>> &args);

    static QVariant nodeToVariant(const mpv_node *node);
    // The engine's text for one of its error codes.
    static QString errorText(int error);

private:
    static void wakeup(void *ctx);
    bool setAsync(const char *name, mpv_format format, void *data);
    static void logMessage(const mpv_event_log_message *message);

    mpv_handle *m_handle = nullptr;
    std::unique_ptr<MpvEventNotifier> m_notifier;
    // Property writes not yet answered: their names, for the log.
    QHash<quint64, QByteArray> m_writes;
    quint64 m_lastWrite = 0;
};
