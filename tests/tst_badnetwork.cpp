// Bad networks, all on 127.0.0.1 from a server inside the test: a refused
// connection, 404, 500, a server that stalls after its headers or never
// answers at all, one that sends garbage (as a body, or in place of HTTP),
// one whose stream breaks off or goes away mid-stream, one that trickles a
// byte a second. Through the real program (an address given to OpenMedia, as
// the network dialog does) and through the player component alone:
//  - the event loop keeps running: the longest time it was kept away while
//    the player works, measured with a timer ticking every 10 ms (see
//    LoopGapMeter), stays within kGapLimitMs (see there). Left out are two moments that are
//    synchronous by design, and their times printed instead: the
//    making of the engine with the first media of a run (a warm-up file goes
//    first), and OpenMedia itself, which writes the history to Config.ini
//    before it returns;
//  - stop works at once: the stop button returns quickly and the player is
//    Stopped when it returns;
//  - nothing that cannot play is reported as playing, and a good stream
//    plays afterwards.
// Leaks are the sanitizer build's part.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "PlayLog.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

// The window answers the user within 100 ms while the player works: the
// player never waits for the engine's core thread, which is busy for a good
// part of a second opening audio outputs or giving up a connection (it reads
// observed values and queues its writes). Every case prints its gap. Code
// built with the sanitizers runs two to three times slower.
#ifdef VEKO_SANITIZED_BUILD
constexpr qint64 kGapLimitMs = 200;
#else
constexpr qint64 kGapLimitMs = 100;
#endif
// A case whose gap is over the bound is measured once more. The machine's
// own hiccups (a virtual CPU taken away, a page read back from disk) do not
// repeat; a window that waits on the engine or the network does, every time.
constexpr int kAttempts = 2;

// Runs one measurement of a case, which sets gapMs, again while its gap is
// over the bound and attempts are left; a failed check ends it.
void measureAtMostTwice(const std::function<void()> &measure, const qint64 &gapMs)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        measure();
        if (QTest::currentTestFailed() || gapMs <= kGapLimitMs)
            return;
    }
}
// A stop that waited on the network would take seconds (the engine's network
// timeout is a minute); stopping is a local matter of milliseconds.
constexpr qint64 kStopLimitMs = 1000;
constexpr int kSettleTimeout = 20000;
// How long the player is left working against a server that never delivers.
constexpr int kWaitingMs = 3000;

// The longest time the event loop was kept away: a timer ticking every 10 ms
// marks the moments the loop ran, and so do the moments the test lets the
// thread sleep while it waits (pump below), as an idle event loop waits for
// events; the longest stretch between two such moments is the gap. What the
// machine took from the thread within a stretch is not the program's and is
// left out, from the kernel's accounts of the thread: if the thread never
// blocked in it, the stretch counts as the processor time the thread used
// (the rest went to other programs, or to the host of a virtual machine);
// if it blocked (a lock, a file, the engine), it counts whole, less the time
// the thread then waited for a processor. The raw gap between ticks is kept
// for the report.
class LoopGapMeter : public QObject {
public:
    LoopGapMeter() : m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    ~LoopGapMeter() override
    {
        if (s_running == this)
            s_running = nullptr;
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    void start()
    {
        m_clock.start();
        m_lastTickNs = 0;
        mark(0);
        m_largestMs = m_largestRawMs = 0;
        m_timer.start();
        s_running = this;
    }
    // Stops; the largest gap in ms, not counting what the machine took.
    qint64 stop()
    {
        tick(); // the time since the last tick counts as well
        m_timer.stop();
        s_running = nullptr;
        return m_largestMs;
    }
    qint64 largestRawMs() const { return m_largestRawMs; }

    // The thread is about to sleep in the test's wait, and is back from it.
    static void sleeping(bool asleep)
    {
        if (!s_running)
            return;
        const qint64 now = s_running->m_clock.nsecsElapsed();
        if (asleep)
            s_running->close(now);
        else
            s_running->mark(now);
    }

private:
    // The kernel's accounts of this thread; -1 where it does not keep them.
    // (Read without opening files: a file opened on every tick could itself
    // keep the thread waiting.)
    struct Accounts {
        qint64 cpuNs = -1;     // time on a processor
        qint64 waitNs = -1;    // time runnable, waiting for a processor
        qint64 blockings = -1; // voluntary context switches
    };
    Accounts accounts() const
    {
        Accounts a;
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) == 0) {
            a.cpuNs = (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000
                + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000;
            a.blockings = usage.ru_nvcsw;
        }
        char text[128];
        const ssize_t n = m_schedstat >= 0 ? pread(m_schedstat, text, sizeof text - 1, 0) : -1;
        if (n > 0) {
            text[n] = 0;
            unsigned long long onCpu = 0, waiting = 0;
            if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) == 2)
                a.waitNs = qint64(waiting);
        }
        return a;
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_largestRawMs = std::max(m_largestRawMs, (now - m_lastTickNs) / 1000000);
        m_lastTickNs = now;
        close(now);
    }
    // A stretch away from the loop ends now.
    void close(qint64 now)
    {
        const Accounts a = accounts();
        qint64 counted = now - m_sinceNs;
        if (a.blockings >= 0 && m_since.blockings >= 0 && a.blockings == m_since.blockings && a.cpuNs >= 0)
            counted = std::min(counted, a.cpuNs - m_since.cpuNs);
        else if (a.waitNs >= 0 && m_since.waitNs >= 0)
            counted -= a.waitNs - m_since.waitNs;
        m_largestMs = std::max(m_largestMs, std::max<qint64>(0, counted) / 1000000);
        m_sinceNs = now;
        m_since = a;
    }
    // A stretch away from the loop begins now.
    void mark(qint64 now)
    {
        m_sinceNs = now;
        m_since = accounts();
    }

    static inline LoopGapMeter *s_running = nullptr;
    int m_schedstat; // this thread's scheduler statistics, kept open
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = 0;
    qint64 m_sinceNs = 0;
    Accounts m_since;
    qint64 m_largestMs = 0;
    qint64 m_largestRawMs = 0;
};

// Runs the event loop until cond() holds or timeoutMs pass. Between passes
// the thread sleeps a little, as an idle event loop waits for events; a
// running meter does not count that sleep (nor how late the kernel ends it).
bool pump(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cond())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        LoopGapMeter::sleeping(true);
        QThread::msleep(5);
        LoopGapMeter::sleeping(false);
    }
}

void pumpFor(int ms)
{
    pump([] { return false; }, ms);
}

// What the player is to make of each server.
enum class Answer {
    Fails,  // it gives up: nothing to open
    Waits,  // nothing comes, so it keeps waiting until stopped
    Breaks, // it plays, then the stream breaks off: stopped, never ended
};

MediaFixtures::WavSpec soundOf(double seconds)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return spec;
}

// Sets up the server's path for a kind; returns the address to play.
QString serveKind(TestHttpServer &server, const QString &kind, Answer *answer)
{
    const QString path = QStringLiteral("/%1.wav").arg(QString(kind).replace(u' ', u'-'));
    *answer = Answer::Fails;
    if (kind == QLatin1String("refused"))
        return QStringLiteral("http://127.0.0.1:%1/x.wav").arg(TestHttpServer::closedPort());
    if (kind == QLatin1String("404")) {
        server.serveStatus(path, 404);
    } else if (kind == QLatin1String("500")) {
        server.serveStatus(path, 500);
    } else if (kind == QLatin1String("garbage body")) {
        server.serveGarbage(path);
    } else if (kind == QLatin1String("not HTTP")) {
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919 + 13) & 0xFF);
        server.serveRaw(path, noise);
    } else if (kind == QLatin1String("stalled after headers")) {
        server.serveStalled(path);
        *answer = Answer::Waits;
    } else if (kind == QLatin1String("never answers")) {
        server.serveSilent(path);
        *answer = Answer::Waits;
    } else if (kind == QLatin1String("a byte a second")) {
        server.serveThrottled(path, MediaFixtures::wav(soundOf(1.0)), 1, "audio/wav");
        *answer = Answer::Waits;
    } else if (kind == QLatin1String("cut mid-stream")) {
        const QByteArray body = MediaFixtures::wav(soundOf(2.5));
        server.serveCut(path, body, body.size() * 2 / 5, "audio/wav");
        *answer = Answer::Breaks;
    } else if (kind == QLatin1String("gone mid-stream")) {
        // Delivered at twice its playing speed until the test drops it.
        server.serveThrottled(path, MediaFixtures::wav(soundOf(20.0)), 32000, "audio/wav");
        *answer = Answer::Breaks;
    }
    return server.url(path);
}

// Once playing, a server that goes away: its connections are dropped and it
// closes every later one unanswered, so the stream cannot be resumed.
void goAwayOncePlaying(TestHttpServer &server, const QString &kind, const PlayLog &log)
{
    if (kind != QLatin1String("gone mid-stream"))
        return;
    if (!pump([&] { return log.play().contains(wmppsPlaying); }, kSettleTimeout))
        return;
    pumpFor(500);
    server.serveRaw(QStringLiteral("/gone-mid-stream.wav"), QByteArray());
    server.dropConnections();
}

QStringList kinds()
{
    return {QStringLiteral("refused"), QStringLiteral("404"), QStringLiteral("500"), QStringLiteral("garbage body"),
        QStringLiteral("not HTTP"), QStringLiteral("stalled after headers"), QStringLiteral("never answers"),
        QStringLiteral("a byte a second"), QStringLiteral("cut mid-stream"), QStringLiteral("gone mid-stream")};
}

// Waits for the player's answer to a server of that kind and checks it.
void expectAnswer(Answer answer, const PlayLog &log, MediaPlayer *player)
{
    switch (answer) {
    case Answer::Fails:
        // (A failure that comes before the program's play() makes that play()
        // try the address once more; the answer is the same.)
        QVERIFY2(
            pump([&] { return player->openState() == wmposPlaylistOpenNoMedia && player->playState() == wmppsReady; },
                kSettleTimeout),
            qPrintable(log.trace()));
        pumpFor(300);
        QCOMPARE(player->playState(), int(wmppsReady));
        QVERIFY2(!log.play().contains(wmppsPlaying), qPrintable(log.trace()));
        break;
    case Answer::Waits:
        pumpFor(kWaitingMs);
        QVERIFY2(!log.play().contains(wmppsPlaying), qPrintable(log.trace()));
        QVERIFY2(!log.open().contains(wmposPlaylistOpenNoMedia), qPrintable(log.trace()));
        QCOMPARE(player->playState(), int(wmppsTransitioning));
        break;
    case Answer::Breaks:
        QVERIFY2(pump([&] { return log.play().contains(wmppsPlaying) && log.play().contains(wmppsStopped); },
                     kSettleTimeout),
            qPrintable(log.trace()));
        break;
    }
    QVERIFY2(!log.play().contains(wmppsMediaEnded), qPrintable(log.trace()));
}

} // namespace

class TestBadNetwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void throughTheProgram_data();
    void throughTheProgram();
    void throughTheComponent_data();
    void throughTheComponent();
    void closingWhileTheServerStalls_data();
    void closingWhileTheServerStalls();

private:
    TestHttpServer m_server;
};

void TestBadNetwork::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.serve(QStringLiteral("/good.wav"), MediaFixtures::wav(soundOf(3.0)), "audio/wav");
}

void TestBadNetwork::cleanup()
{
    m_server.dropConnections();
    QVERIFY(!modalIsOpen());
}

void TestBadNetwork::throughTheProgram_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestBadNetwork::throughTheProgram()
{
    QFETCH(QString, kind);
    ProgramFixture f;
    MainWindow *w = f.start();
    QVERIFY(w);

    // The engine is made, synchronously, with the first media given: that is
    // start-up work, done here before the measurement (and reported).
    const QString local = f.runDir() + QStringLiteral("/warm-up.wav");
    QVERIFY(MediaFixtures::writeWav(local, soundOf(1.0)));
    {
        PlayLog warm(w);
        QElapsedTimer first;
        first.start();
        OpenMedia(local);
        qInfo("first media given (the engine is made): %lld ms", first.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(warm.play().contains(wmppsPlaying), kSettleTimeout);
        QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    }

    PlayLog log(w);
    qint64 gapMs = 0;
    qint64 stopMs = 0;
    const auto measure = [&] {
        log.clear();
        Answer answer;
        const QString url = serveKind(m_server, kind, &answer);
        // OpenMedia itself records the address in Config.ini before it
        // returns, a synchronous file write by design; the player's work is
        // measured from its return on.
        QElapsedTimer opening;
        opening.start();
        OpenMedia(url); // as the network dialog's OK button gives it
        const qint64 openMs = opening.elapsed();
        LoopGapMeter meter;
        meter.start();
        QCOMPARE(w->播放器->URL(), url);
        goAwayOncePlaying(m_server, kind, log);
        expectAnswer(answer, log, w->播放器);
        if (QTest::currentTestFailed())
            return;

        QElapsedTimer stopping;
        stopping.start();
        QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
        stopMs = stopping.elapsed();
        QCOMPARE(w->播放器->playState(), int(wmppsStopped));
        // (A stream that broke off has reported Stopped already; its play
        // clock may have emptied the line since.)
        if (answer != Answer::Breaks)
            QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));
        pumpFor(500); // the engine lets go of the connection meanwhile
        gapMs = meter.stop();
        qInfo("%s: OpenMedia %lld ms; then largest event-loop gap %lld ms (raw %lld ms); "
              "stop button %lld ms",
            qPrintable(kind), openMs, gapMs, meter.largestRawMs(), stopMs);
        QVERIFY2(!log.play().contains(wmppsMediaEnded), qPrintable(log.trace()));
    };
    measureAtMostTwice(measure, gapMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(gapMs <= kGapLimitMs, qPrintable(QStringLiteral("gap %1 ms").arg(gapMs)));
    QVERIFY2(stopMs <= kStopLimitMs, qPrintable(QStringLiteral("stop %1 ms").arg(stopMs)));

    // The program goes on working: a good stream plays.
    log.clear();
    OpenMedia(m_server.url(QStringLiteral("/good.wav")));
    QTRY_VERIFY2_WITH_TIMEOUT(log.play().contains(wmppsPlaying), qPrintable(log.trace()), kSettleTimeout);
    QCOMPARE(w->播放器->URL(), m_server.url(QStringLiteral("/good.wav")));
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));
}

void TestBadNetwork::throughTheComponent_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestBadNetwork::throughTheComponent()
{
    QFETCH(QString, kind);
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    // The engine is made with the first media: give it one first.
    player.setURL(m_server.url(QStringLiteral("/good.wav")));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kSettleTimeout);

    qint64 gapMs = 0;
    qint64 stopMs = 0;
    const auto measure = [&] {
        Answer answer;
        const QString url = serveKind(m_server, kind, &answer);
        log.clear();
        LoopGapMeter meter;
        meter.start();
        player.setURL(url);
        player.controls()->play();
        goAwayOncePlaying(m_server, kind, log);
        expectAnswer(answer, log, &player);
        if (QTest::currentTestFailed())
            return;

        QElapsedTimer stopping;
        stopping.start();
        player.controls()->stop();
        stopMs = stopping.elapsed();
        QCOMPARE(player.playState(), int(wmppsStopped));
        pumpFor(500);
        gapMs = meter.stop();
        qInfo("%s: largest event-loop gap %lld ms (raw %lld ms), stop %lld ms", qPrintable(kind), gapMs,
            meter.largestRawMs(), stopMs);
    };
    measureAtMostTwice(measure, gapMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(gapMs <= kGapLimitMs, qPrintable(QStringLiteral("gap %1 ms").arg(gapMs)));
    QVERIFY2(stopMs <= kStopLimitMs, qPrintable(QStringLiteral("stop %1 ms").arg(stopMs)));

    log.clear();
    player.setURL(m_server.url(QStringLiteral("/good.wav")));
    player.controls()->play();
    QTRY_VERIFY2_WITH_TIMEOUT(log.play().contains(wmppsPlaying), qPrintable(log.trace()), kSettleTimeout);
    player.controls()->stop();
}

void TestBadNetwork::closingWhileTheServerStalls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("stalled after headers") << QStringLiteral("stalled after headers");
    QTest::newRow("never answers") << QStringLiteral("never answers");
    QTest::newRow("a byte a second") << QStringLiteral("a byte a second");
}

void TestBadNetwork::closingWhileTheServerStalls()
{
    // Closing the window stops and closes the player; the engine is taken
    // down while its connection still waits. The window must go at once.
    QFETCH(QString, kind);
    ProgramFixture f;
    MainWindow *w = f.start();
    Answer answer;
    const QString url = serveKind(m_server, kind, &answer);
    OpenMedia(url);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QUrl(url).path()) >= 1, kSettleTimeout);
    QTest::qWait(300);
    QCOMPARE(w->播放器->playState(), int(wmppsTransitioning));

    QPointer<MainWindow> window = w;
    QElapsedTimer closing;
    closing.start();
    f.stop();
    const qint64 closeMs = closing.elapsed();
    qInfo("%s: closing took %lld ms", qPrintable(kind), closeMs);
    QVERIFY(window.isNull());
    QVERIFY2(closeMs <= kStopLimitMs, qPrintable(QStringLiteral("close %1 ms").arg(closeMs)));
}

QTEST_MAIN(TestBadNetwork)
#include "tst_badnetwork.moc"
