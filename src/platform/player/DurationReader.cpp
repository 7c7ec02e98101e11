#include "DurationReader.h"
#include "MpvLibrary.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>
#include <clocale>
#include <deque>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Results are handed over at most this often.
constexpr int kBatchMs = 250;
// The thread ends after the queue has been empty this long.
constexpr int kLingerMs = 3000;
// One file that takes longer than this to open counts as unknown.
constexpr int kFileTimeoutMs = 10000;
// Reading starts this long after the first files are queued: a drop of
// thousands of files inserts its rows first, without the engine competing.
constexpr int kStartDelayMs = 500;
// The reading thread's nice value.
constexpr int kNice = 10;
// How long the reader's destruction waits for its thread.
constexpr int kExitWaitMs = 300;

} // namespace

struct DurationReader::Shared {
    mutable QMutex mutex;
    QWaitCondition wake;
    QWaitCondition ended;
    std::deque<QString> queue;
    QSet<QString> queued;
    QString current;
    bool running = false;
    bool stop = false;
    // The receiver of results; cleared (under the mutex) when it goes away.
    DurationReader *owner = nullptr;
};

namespace {

using Shared = DurationReader::Shared;

// The engine handle for reading only: no outputs, no tracks, no scripts.
mpv_handle *makeProbe()
{
    const MpvApi *mpv = Mpv();
    if (!mpv)
        return nullptr;
    mpv_handle *handle = mpv->create();
    if (!handle)
        return nullptr;
    const std::pair<const char *, const char *> options[] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"ytdl", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-builtin-bindings", "no"},
        {"terminal", "no"},
        {"vo", "null"},
        {"ao", "null"},
        // The tracks stay selected (a file without any ends before it is
        // loaded), but nothing is shown, heard or played on.
        {"sid", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"audio-display", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        {"cache", "no"},
        {"hwdec", "no"},
    };
    for (const auto &[name, value] : options)
        mpv->set_option_string(handle, name, value);
    if (mpv->initialize(handle) < 0) {
        mpv->terminate_destroy(handle);
        return nullptr;
    }
    return handle;
}

bool stopping(const std::shared_ptr<Shared> &shared)
{
    QMutexLocker lock(&shared->mutex);
    return shared->stop;
}

// The duration of one file, 0 when unknown.
double readOne(mpv_handle *handle, const QString &path, const std::shared_ptr<Shared> &shared)
{
    const MpvApi *mpv = Mpv();
    const QByteArray name = path.toUtf8();
    const char *load[] = {"loadfile", name.constData(), "replace", nullptr};
    if (mpv->command_async(handle, 0, load) < 0)
        return 0;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < kFileTimeoutMs && !stopping(shared)) {
        const mpv_event *event = mpv->wait_event(handle, 0.2);
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            double seconds = 0;
            if (mpv->get_property(handle, "duration", MPV_FORMAT_DOUBLE, &seconds) < 0)
                seconds = 0;
            return seconds;
        }
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end && end->reason == MPV_END_FILE_REASON_ERROR)
                return 0;
        }
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            return 0;
    }
    const char *stopCommand[] = {"stop", nullptr};
    mpv->command_async(handle, 0, stopCommand);
    return 0;
}

void deliver(const std::shared_ptr<Shared> &shared, QList<QPair<QString, double>> &results)
{
    if (results.isEmpty())
        return;
    QMutexLocker lock(&shared->mutex);
    if (shared->owner) {
        DurationReader *owner = shared->owner;
        QMetaObject::invokeMethod(
            owner, [owner, results] { emit owner->durationsRead(results); }, Qt::QueuedConnection);
    }
    results.clear();
}

void readLoop(std::shared_ptr<Shared> shared)
{
    // A low priority (nice 10), which the engine's own threads, made after
    // this, inherit. Not the idle class: on a busy machine that would read
    // nothing at all while the window, the player and the desktop keep the
    // processor busy.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kNice);

    {
        QMutexLocker lock(&shared->mutex);
        const QDeadlineTimer start(kStartDelayMs);
        while (!shared->stop && !start.hasExpired())
            shared->wake.wait(&shared->mutex, start);
    }
    mpv_handle *handle = nullptr;
    QList<QPair<QString, double>> results;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    for (;;) {
        QString path;
        {
            QMutexLocker lock(&shared->mutex);
            shared->current.clear();
            if (shared->queue.empty() && !shared->stop) {
                lock.unlock();
                deliver(shared, results);
                lock.relock();
                shared->wake.wait(&shared->mutex, QDeadlineTimer(kLingerMs));
            }
            if (shared->stop || shared->queue.empty()) {
                shared->running = false;
                break;
            }
            path = shared->queue.front();
            shared->queue.pop_front();
            shared->queued.remove(path);
            shared->current = path;
        }
        // A path that names no file costs no engine time.
        if (!QFileInfo(path).isFile()) {
            results.append({path, 0.0});
        } else {
            if (!handle)
                handle = makeProbe();
            results.append({path, handle ? readOne(handle, path, shared) : 0.0});
        }
        if (sinceBatch.elapsed() >= kBatchMs) {
            deliver(shared, results);
            sinceBatch.restart();
        }
    }
    deliver(shared, results);
    if (handle)
        Mpv()->terminate_destroy(handle);
    QMutexLocker lock(&shared->mutex);
    shared->ended.wakeAll();
}

} // namespace

DurationReader::DurationReader(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

DurationReader::~DurationReader()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->stop = true;
    m_shared->queue.clear();
    m_shared->queued.clear();
    m_shared->wake.wakeAll();
    // The thread holds the shared state itself: past the wait it may go on
    // alone without touching this object.
    if (m_shared->running)
        m_shared->ended.wait(&m_shared->mutex, QDeadlineTimer(kExitWaitMs));
}

int DurationReader::enqueue(const QStringList &paths)
{
    QMutexLocker lock(&m_shared->mutex);
    int taken = 0;
    for (const QString &path : paths) {
        if (int(m_shared->queue.size()) >= kMaxQueued)
            break;
        if (path.isEmpty() || m_shared->queued.contains(path))
            continue;
        m_shared->queue.push_back(path);
        m_shared->queued.insert(path);
        ++taken;
    }
    if (taken == 0)
        return 0;
    if (m_shared->running) {
        m_shared->wake.wakeAll();
    } else {
        m_shared->running = true;
        // The engine refuses to start in another numeric locale; set here,
        // on the window's thread, as the player component does.
        std::setlocale(LC_NUMERIC, "C");
        StartDetachedThread([shared = m_shared] { readLoop(shared); });
    }
    return taken;
}

int DurationReader::pending() const
{
    QMutexLocker lock(&m_shared->mutex);
    return int(m_shared->queue.size()) + (m_shared->current.isEmpty() ? 0 : 1);
}
