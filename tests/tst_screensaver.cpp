// The screen stays on while a video plays, and only then: a stand-in of the
// desktop's screen-saver service on a session bus of the test's own records
// what the program asks of it.
#include <QDBusConnection>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "MediaFixtures.h"
#include "OpenAndPlay.h"
#include "PlayLog.h"
#include "PrivateBus.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "app/DesktopControls.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

// org.freedesktop.ScreenSaver as the desktops offer it.
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Cookies of the inhibitions still in force: Inhibit adds one and UnInhibit removes it, so the
    // size is how many holds the program keeps right now; the tests expect 0 or 1.
    QSet<uint> held;
    // Counts every Inhibit call, and UnInhibit never lowers it, so it tells how many fresh
    // requests were made; init sets it back to 0 before each test.
    int inhibits = 0;
    // Every application name passed to Inhibit, in order; init does not clear it, so tests read
    // only the last entry.
    QStringList applications;

public slots:
    // Exported over D-Bus through ExportAllSlots, so the program calls this across the bus and
    // gets the cookie as its reply.
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(reason);
        applications << application;
        // m_next is never reset, so cookies keep rising across tests (the first call gives 1001,
        // the second 1002) and a cookie from an earlier test can never match a newer hold.
        const uint cookie = ++m_next + 1000;
        held.insert(cookie);
        ++inhibits;
        return cookie;
    }
    // Removing a cookie that is not held does nothing, so a second or stale UnInhibit leaves the
    // count unchanged.
    void UnInhibit(uint cookie) { held.remove(cookie); }

private:
    uint m_next = 0;
};

class TestScreenSaver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void heldWhileAVideoPlays();
    void releasedAtTheEnd();
    void releasedWhenTheWindowCloses();
    void neverForAudio();
    void neverForAFailedOpen();

private:
    MainWindow *startProgram();
    QString writeVideo(const QString &name, double seconds);

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<StandInScreenSaver> m_saver;
    std::unique_ptr<ProgramFixture> m_fixture;
    QTemporaryDir m_media;
};

void TestScreenSaver::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), "dbus-daemon did not start");
    m_bus->becomeSessionBus();
    QDBusConnection desktop = m_bus->client(QStringLiteral("desktop"));
    QVERIFY(desktop.isConnected());
    m_saver = std::make_unique<StandInScreenSaver>();
    QVERIFY(desktop.registerObject(
        QStringLiteral("/org/freedesktop/ScreenSaver"), m_saver.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
}

// Only the hold set and the counter are reset; applications and the cookie sequence carry over
// between tests.
void TestScreenSaver::init()
{
    m_saver->held.clear();
    m_saver->inhibits = 0;
}

// releasedWhenTheWindowCloses resets the fixture itself, so the null check keeps cleanup from
// stopping it a second time.
void TestScreenSaver::cleanup()
{
    if (m_fixture)
        m_fixture->stop();
    m_fixture.reset();
}

// Any fixture left from before is replaced, and the desktop controls are started only once the
// window exists.
MainWindow *TestScreenSaver::startProgram()
{
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    StartDesktopControls();
    return w;
}

QString TestScreenSaver::writeVideo(const QString &name, double seconds)
{
    return WriteBarsClip(m_media.path(), name, seconds);
}

void TestScreenSaver::heldWhileAVideoPlays()
{
    // Sixty seconds keeps the clip playing through the whole pause, play and stop sequence below.
    const QString clip = writeVideo(QStringLiteral("film.y4m"), 60);
    MainWindow *w = startProgram();
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QTRY_COMPARE(m_saver->held.size(), 1);
    QCOMPARE(m_saver->applications.constLast(), QStringLiteral("Veko播放器"));

    // A paused film lets the screen blank again.
    w->按钮_暂停->click();
    QTRY_COMPARE(m_saver->held.size(), 0);
    w->按钮_播放->click();
    QTRY_COMPARE(m_saver->held.size(), 1);
    w->按钮_停止->click();
    QTRY_COMPARE(m_saver->held.size(), 0);
    w->按钮_播放->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_saver->held.size(), 1, 15000);
    // One held at a time, never more.
    QTest::qWait(500);
    QCOMPARE(m_saver->held.size(), 1);
    // Three requests: one at the first play, one after the resume, one after playing again from
    // stop; each release is followed by exactly one new Inhibit, with no extras.
    QCOMPARE(m_saver->inhibits, 3);
}

void TestScreenSaver::releasedAtTheEnd()
{
    // Two seconds, so the clip reaches its end well within the 15-second wait below.
    const QString clip = writeVideo(QStringLiteral("short.y4m"), 2);
    MainWindow *w = startProgram();
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QTRY_COMPARE(m_saver->held.size(), 1);
    QVERIFY(rec.waitForPlayState(wmppsMediaEnded, 15000));
    QTRY_COMPARE(m_saver->held.size(), 0);
}

void TestScreenSaver::releasedWhenTheWindowCloses()
{
    const QString clip = writeVideo(QStringLiteral("closing.y4m"), 60);
    MainWindow *w = startProgram();
    // The recorder ends with the window.
    auto *rec = new StatusRecorder(w);
    QVERIFY(OpenAndWaitForPlaying(*rec, clip));
    QTRY_COMPARE(m_saver->held.size(), 1);
    // Stopping and dropping the fixture closes the window, and the hold must be gone after that.
    m_fixture->stop();
    m_fixture.reset();
    QTRY_COMPARE(m_saver->held.size(), 0);
}

void TestScreenSaver::neverForAudio()
{
    const QString path = WriteToneClip(m_media.path(), QStringLiteral("song.wav"), 3);
    QVERIFY(!path.isEmpty());
    MainWindow *w = startProgram();
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, path));
    // Waiting for the end gives the whole playback its chance to inhibit, and the short pause
    // after it catches a late call on the bus.
    QVERIFY(rec.waitForPlayState(wmppsMediaEnded, 15000));
    QTest::qWait(300);
    QCOMPARE(m_saver->inhibits, 0);
}

void TestScreenSaver::neverForAFailedOpen()
{
    const QString path = m_media.filePath(QStringLiteral("broken.mp4"));
    // Bytes that are no media in any format.
    QVERIFY(MediaFixtures::writeBytes(path, QByteArray(64 * 1024, '\x5a')));
    MainWindow *w = startProgram();
    PlayLog watch(w);
    // Opened directly rather than through OpenAndWaitForPlaying, since playing is never expected
    // here; the trace is printed if the checks fail.
    OpenMedia(path);
    QVERIFY2(QTest::qWaitFor([&] { return watch.settled(); }, 15000), qPrintable(watch.trace()));
    QVERIFY2(!watch.play().contains(wmppsPlaying), qPrintable(watch.trace()));
    QTest::qWait(300);
    QCOMPARE(m_saver->inhibits, 0);
    QCOMPARE(m_saver->held.size(), 0);
}

QTEST_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"
