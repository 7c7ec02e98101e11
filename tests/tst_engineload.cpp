// While the engine's library loads in the background, the window's thread
// goes on: it paints, starts threads and opens media without waiting for
// the load. The dynamic loader holds its locks for a whole load, and what
// needs them meanwhile (loading a library, making a thread, a thread's first
// thread_local with a destructor) waits for all of it. Here the load is held
// inside the loader until the test lets it go: the case runs in a child of
// this program with an audit module of the loader (LD_AUDIT) that stops at
// the engine's library. What the window's thread does meanwhile either
// finishes, or waits for good; a watchdog then lets the load go and the
// case fails.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ChildCase.h"
#include "OpenAndPlay.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "app/EngineIntent.h"
#include "platform/player/MpvLibrary.h"
#include "platform/player/PlayerStates.h"
#include "playback/OpenMedia.h"
#include "ui/MainWindow.h"

namespace {

const char *const kGate = "VEKO_TEST_LOADER_GATE";
constexpr int kWatchdogMs = 10000;

// In the parent: runs the current case in a child under the audit module
// and passes when the child passed. In the child: false, the case runs.
bool ranInChild()
{
    if (qEnvironmentVariableIsSet(kGate))
        return false;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        QTest::qFail("no temporary folder", __FILE__, __LINE__);
        return true;
    }
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LD_AUDIT"), QStringLiteral(VEKO_LOADER_GATE));
    // The sanitizers' runtime wants to be the first library loaded; the
    // audit module comes before it, in a namespace of its own.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    extra.insert(QStringLiteral("ASAN_OPTIONS"),
        (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
    return RanInChild(kGate, folder.path(), extra, 120000);
}

// Threads of Qt's global pool alive in this process.
int pooledThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++count;
    }
    return count;
}

// The audit module's two FIFOs, and a watchdog that opens the gate when the
// test does not.
class LoaderGate {
public:
    LoaderGate()
    {
        const QByteArray folder = qgetenv(kGate);
        m_entered = folder + "/entered";
        m_release = folder + "/release";
        if (mkfifo(m_entered.constData(), 0600) != 0 || mkfifo(m_release.constData(), 0600) != 0 || pipe(m_stop) != 0)
            qFatal("no FIFO");
        m_in = ::open(m_entered.constData(), O_RDONLY | O_NONBLOCK);
        // Made now: a thread made while the gate is shut would wait for it.
        m_watchdog = std::thread([this] {
            pollfd stop{m_stop[0], POLLIN, 0};
            if (poll(&stop, 1, kWatchdogMs) == 0) {
                m_watchdogOpened = true;
                open();
            }
        });
    }
    ~LoaderGate()
    {
        // Never leave the load stopped: the process could not end.
        stopWatchdog();
        open();
        for (int fd : {m_in, m_stop[0], m_stop[1]})
            ::close(fd);
    }

    // Waits until the load stands at the gate, inside the loader.
    bool waitUntilEntered()
    {
        pollfd in{m_in, POLLIN, 0};
        char byte = 0;
        return poll(&in, 1, kWatchdogMs) == 1 && read(m_in, &byte, 1) == 1;
    }
    // Lets the load go on; false when the watchdog had done it already.
    bool release()
    {
        stopWatchdog();
        open();
        return !m_watchdogOpened;
    }

private:
    void open()
    {
        if (m_opened.exchange(true))
            return;
        // The module opens its end once it stands at the gate; a load that
        // never got there has nothing to let go.
        int out = -1;
        QElapsedTimer waited;
        waited.start();
        while ((out = ::open(m_release.constData(), O_WRONLY | O_NONBLOCK)) < 0 && waited.elapsed() < kWatchdogMs)
            usleep(1000);
        const char byte = 1;
        if (out < 0 || write(out, &byte, 1) != 1)
            qWarning("the gate could not be opened");
        if (out >= 0)
            ::close(out);
    }
    void stopWatchdog()
    {
        if (!m_watchdog.joinable())
            return;
        const char byte = 1;
        if (write(m_stop[1], &byte, 1) != 1)
            qWarning("the watchdog could not be stopped");
        m_watchdog.join();
    }

    QByteArray m_entered;
    QByteArray m_release;
    int m_in = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_watchdogOpened{false};
    std::thread m_watchdog;
};

} // namespace

class TestEngineLoad : public QObject {
    Q_OBJECT
private slots:
    void windowGoesOnWhileTheEngineLoads();
};

void TestEngineLoad::windowGoesOnWhileTheEngineLoads()
{
    if (ranInChild())
        return;
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder recorder(w);
    const QString clip = WriteToneClip(fixture.runDir(), QStringLiteral("tone.wav"), 3);
    QVERIFY(!clip.isEmpty());
    // The pool threads of the window's first paint end, so that a paint
    // below would have to make them again.
    QThreadPool::globalInstance()->setExpiryTimeout(1);
    QTRY_COMPARE(pooledThreads(), 0);
    QThreadPool::globalInstance()->setExpiryTimeout(30000);

    LoaderGate gate;
    LoadEngineNow();
    QVERIFY2(gate.waitUntilEntered(), "the engine's library did not reach the gate");
    QVERIFY(MpvLoadingInBackground());

    // Each of these once waited for the whole load: a paint of the window
    // (Qt's pool threads), a thread of the program's own, and an open of a
    // media (the resume store's library, the playlist's duration reader, the
    // player's engine).
    auto ranAfterLoad = std::make_shared<std::atomic<int>>(-1);
    w->repaint();
    // A picture's first paint scales it on Qt's pool threads (the skin's,
    // a dialog's); once made, those are cached.
    QImage picture(1024, 768, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkGreen);
    QCOMPARE(picture.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).size(), QSize(800, 600));
    StartDetachedThread([ranAfterLoad] { *ranAfterLoad = MpvLoadingInBackground() ? 0 : 1; });
    OpenMedia(clip);
    QVERIFY2(gate.release(), "the window's thread waited for the engine's library to load");

    QVERIFY(recorder.waitForPlayState(wmppsPlaying, 15000));
    QTRY_COMPARE(ranAfterLoad->load(), 1);
}

QTEST_MAIN(TestEngineLoad)
#include "tst_engineload.moc"
