// A soak of the whole program: 500 cycles of open, play and stop on short
// media (a 0.3 s sound and a 0.3 s picture), through OpenMedia and the stop
// button, some cycles played to their end. Every cycle must play; the
// resident memory after the cycles may exceed that after a warm-up only by a
// bound. Leaks themselves are found by the sanitizer build, where this test
// runs as well.
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <malloc.h>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEKO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEKO_ASAN 1
#endif
#endif

namespace {

constexpr int kCycles = 500;
constexpr int kWarmUpCycles = 25;
constexpr int kTimeout = 20000;
// Leaks themselves are caught by LeakSanitizer; this bound catches what is
// kept alive per cycle beyond 64 kB (a decoded picture, the engine's
// buffers). The growth measured on a busy machine went up to 11 MB
// (allocator arenas of the engine's threads), a few hundred kB on a quiet one.
constexpr qint64 kRssGrowthLimitKb = 32 * 1024;

// Resident set size of this process in kB, from the kernel.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openPlayStop();

private:
    bool cycle(MainWindow *w, StatusRecorder &recorder, const QString &path, bool toTheEnd);
};

void TestSoak::initTestCase()
{
    // The C library opens a further malloc arena of its own accord when
    // threads contend, a one-off step of about 10 MB in the resident size
    // that hides any trend; with one arena the size follows what is kept.
    mallopt(M_ARENA_MAX, 1);
}

bool TestSoak::cycle(MainWindow *w, StatusRecorder &recorder, const QString &path, bool toTheEnd)
{
    // The states are recorded as they come: a short media may play and end
    // within one pass of the event loop.
    recorder.clear();
    OpenMedia(path);
    if (!recorder.waitForPlayState(wmppsPlaying, kTimeout))
        return false;
    if (toTheEnd)
        return recorder.waitForPlayState(wmppsStopped, kTimeout);
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    return w->播放器->playState() == wmppsStopped;
}

void TestSoak::openPlayStop()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QVERIFY(w);
    MediaFixtures::WavSpec sound;
    sound.seconds = 0.3;
    MediaFixtures::Y4mSpec picture;
    picture.seconds = 0.3;
    const QString wav = f.runDir() + QStringLiteral("/short.wav");
    const QString y4m = f.runDir() + QStringLiteral("/short.y4m");
    QVERIFY(MediaFixtures::writeWav(wav, sound));
    QVERIFY(MediaFixtures::writeY4m(y4m, picture));

    StatusRecorder recorder(w);
    auto run = [&](int i) { return cycle(w, recorder, i % 2 ? y4m : wav, i % 5 == 4); };
    for (int i = 0; i < kWarmUpCycles; ++i)
        QVERIFY2(run(i), qPrintable(QStringLiteral("warm-up cycle %1").arg(i)));
    const qint64 before = residentKb();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kCycles; ++i)
        QVERIFY2(run(i), qPrintable(QStringLiteral("cycle %1, state %2").arg(i).arg(w->播放器->playState())));
    const qint64 elapsed = clock.elapsed();
    const qint64 after = residentKb();
    qInfo("%d cycles in %lld ms (%lld ms each); resident %lld kB before, %lld kB after (%+lld kB)", kCycles, elapsed,
        elapsed / kCycles, before, after, after - before);
    QVERIFY(before > 0 && after > 0);
    QVERIFY(Main);
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));
#ifdef VEKO_ASAN
    // The sanitizer's allocator keeps freed memory in quarantine, so its
    // resident size says nothing about leaks; LeakSanitizer does, at exit.
    qInfo("resident-size bound not applied under AddressSanitizer");
#else
    QVERIFY2(after - before <= kRssGrowthLimitKb, qPrintable(QStringLiteral("grew by %1 kB").arg(after - before)));
#endif
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
