// The player component over the real engine: state sequences, transport,
// clocks and seeking, media information, volume and balance, network
// playback against a local HTTP server, drives, full screen, and
// re-entrant handlers. Media files are written by the test itself.
#include "MediaFixtures.h"
#include "TestHttpServer.h"
#include "platform/player/CdromDrives.h"
#include "platform/player/MediaPlayer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "platform/player/MpvLibrary.h"
#include "platform/player/PlayerText.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Upper bound, in milliseconds, for waits that only need the media to open, buffer or seek; QTRY_*
// macros poll the condition until it holds or this runs out.
constexpr int kOpenTimeout = 15000;
// Longer bound for waits that include playing a file through to its end or a server delivering the
// whole body, so it exceeds kOpenTimeout.
constexpr int kEndTimeout = 20000;

// Every notification of one player, in order, with the play state read
// inside the StatusChange handler (it must already hold the new value).
struct StateLog {
    // Open states in the order OpenStateChange delivered them, duplicates kept so tests can count
    // repeats.
    QList<int> open;
    // Play states read through playState() at each StatusChange, so a wrong value here means the
    // player signalled before updating its state.
    QList<int> play;
    // Both kinds in one list, tagged so tests can check how open and play notifications
    // interleave, as closeStopsAndForgets does.
    QList<QPair<char, int>> all; // 'o' open state, 'p' play state

    // The lambdas capture this, so a StateLog must stay where it was built; a copy would not be
    // filled. Using the player as context drops the connections when the player is destroyed.
    explicit StateLog(MediaPlayer &player)
    {
        QObject::connect(&player, &MediaPlayer::OpenStateChange, &player, [this](int s) {
            open << s;
            all << qMakePair('o', s);
        });
        QObject::connect(&player, &MediaPlayer::StatusChange, &player, [this, &player] {
            play << player.playState();
            all << qMakePair('p', player.playState());
        });
    }
    // Lets a test ignore the notifications of an earlier phase and compare only what follows,
    // without reconnecting.
    void clear()
    {
        open.clear();
        play.clear();
        all.clear();
    }
};

// A fake optical drive: no hardware can be driven here.
class FakeDrive : public PlayerCdromObject {
public:
    // The empty flag is what driveTest reports; injectedDrives builds one drive with true and one
    // with false and checks each answer.
    FakeDrive(QString device, bool empty) : m_device(std::move(device)), m_empty(empty) {}
    QString device() const override { return m_device; }
    // Returns true when the drive holds no playable disc, matching what realDriveListing expects
    // of a real drive that cannot be opened.
    bool driveTest() override { return m_empty; }
    // Counts calls so a test can confirm that eject on the collection's item reached this object.
    void eject() override { ++ejects; }
    // Builds the same shape of playlist realDriveListing expects from a real drive: a DVD URL plus
    // a dvd-device option naming this drive's device.
    std::shared_ptr<PlayerPlaylistObject> playlist() override
    {
        return std::make_shared<PlayerPlaylistObject>(QStringList{QStringLiteral("dvd://")},
                                                      QStringList{QStringLiteral("dvd-device=") + m_device});
    }
    int ejects = 0;

private:
    QString m_device;
    bool m_empty;
};

// Drive list handed to the player through setDriveCollectionFactory; the public list lets the test
// keep the concrete FakeDrive objects and read their counters.
class FakeCollection : public PlayerCdromCollectionObject {
public:
    QList<std::shared_ptr<FakeDrive>> drives;
    int count() const override { return int(drives.size()); }
    // QList::value returns a default-constructed, null shared_ptr for an index outside the list,
    // so out-of-range lookups yield null rather than failing.
    std::shared_ptr<PlayerCdromObject> item(int index) const override { return drives.value(index); }
};

// Reads one channel's RMS level from the astats metadata map. Channels are numbered from 1, so 1
// is left and 2 is right.
double rmsLevel(const QVariantMap &meter, int channel)
{
    const QString text = meter.value(QStringLiteral("lavfi.astats.%1.RMS_level").arg(channel)).toString();
    // astats reports a silent channel as the text "-inf"; mapping it to -200 matches the value the
    // balance data table uses to mean silent.
    if (text == QLatin1String("-inf"))
        return -200.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // An absent or unparsable entry becomes NaN, and every later comparison with NaN is false, so
    // a missing meter fails the checks instead of passing.
    return ok ? value : std::nan("");
}

} // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    // Both the temporary folder and the HTTP server are shared by every test, so files and served
    // paths persist across test functions.
    void initTestCase();

    void engineIsMadeLazily();
    void localStateSequence_data();
    void localStateSequence();
    void autoStartOffOpensPaused();
    void autoStartOnPlaysAtOnce();
    void playRightAfterUrlSkipsReady();
    void pausePlayStop();
    void handlerStoppingAtEndLikeTheProgram();
    void durationText_data();
    void durationText();
    void durationStaysWithItsItem();
    void positionTextFormat_data();
    void positionTextFormat();
    void positionStringPastOneHour();
    void seekClamps();
    void volumeAndStretch();
    void neverWaitsOnTheEngine();
    void balanceChangesChannels_data();
    void balanceChangesChannels();
    void mediaThatCannotOpen_data();
    void mediaThatCannotOpen();
    void httpFullSpeedPlays();
    void throttledServerBuffers();
    void cutConnectionDoesNotEndAsPlayed();
    void stalledServerCanBeStoppedAndLeft();
    void playlistWithOptions();
    void injectedDrives();
    void realDriveListing();
    void closeStopsAndForgets();
    void destroyedInsideHandler();
    void fullScreenAndDoubleClick();

private:
    // All generated media live in the one temporary folder, which is removed with the test object.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes the file only when it is absent, so tests that ask for the same name share one file.
    // A later call with other seconds or channels still gets the first file.
    QString wavFile(const QString &name, double seconds, int channels = 1);
    // Same reuse rule as wavFile: an existing file with this name is returned as it is.
    QString y4mFile(const QString &name, double seconds);

    QTemporaryDir m_dir;
    TestHttpServer m_server;
};

void TestMediaPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
}

QString TestMediaPlayer::wavFile(const QString &name, double seconds, int channels)
{
    const QString path = file(name);
    if (!QFile::exists(path)) {
        MediaFixtures::WavSpec spec;
        spec.seconds = seconds;
        spec.channels = channels;
        MediaFixtures::writeWav(path, spec);
    }
    return path;
}

QString TestMediaPlayer::y4mFile(const QString &name, double seconds)
{
    const QString path = file(name);
    if (!QFile::exists(path)) {
        MediaFixtures::Y4mSpec spec;
        spec.seconds = seconds;
        MediaFixtures::writeY4m(path, spec);
    }
    return path;
}

// The player's settings and controls must work before any engine exists; the engine is created by
// the first setURL, and queued settings must then be applied.
void TestMediaPlayer::engineIsMadeLazily()
{
    MediaPlayer player;
    auto settings = player.settings();
    settings->setVolume(30);
    settings->setBalance(-40);
    settings->setAutoStart(false);
    player.setStretchToFit(false);
    QVERIFY(!MediaPlayerEngineAccess::hasEngine(player));
    // With no engine, the position text is empty rather than "00:00", and the play state is
    // undefined rather than stopped.
    QCOMPARE(player.controls()->currentPositionString(), QString());
    QCOMPARE(player.playState(), int(wmppsUndefined));

    // Settings given before the engine existed hold once it is made.
    player.setURL(wavFile("lazy.wav", 1.0));
    QVERIFY(MediaPlayerEngineAccess::hasEngine(player));
    // (They are queued before the load, so they are in place once it is.)
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // The engine's volume shows the value given before it existed; keepaspect stays true even
    // though stretching was switched off.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 30.0);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "keepaspect").toBool(), true);
    // The balance of -40 set earlier shows up as exactly one audio filter on the engine.
    QVERIFY(MediaPlayerEngineAccess::property(player, "af").toList().size() == 1);
    // Auto-start was off, so the engine was told to open paused.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "pause").toBool(), true);
    // These mpv options stop the engine from reading user configuration, drawing its own on-screen
    // controller, binding default keys or running scripts. Each must read false.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "config").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "osc").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "input-default-bindings").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "input-vo-keyboard").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "load-scripts").toBool(), false);
    // Reading the settings back returns the stored values, unchanged by the engine's start.
    QCOMPARE(settings->volume(), 30);
    QCOMPARE(settings->balance(), -40);
    QCOMPARE(settings->autoStart(), false);
}

void TestMediaPlayer::localStateSequence_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("wav") << QStringLiteral("seq.wav");
    QTest::newRow("y4m") << QStringLiteral("seq.y4m");
}

void TestMediaPlayer::localStateSequence()
{
    QFETCH(QString, name);
    // Picks the generator from the extension, so each data row only needs a file name.
    const QString path = name.endsWith(QLatin1String(".wav")) ? wavFile(name, 1.0) : y4mFile(name, 1.0);
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    // Whoever hears "open" can read the media's duration at once.
    QString durationAtOpen;
    // Connected after StateLog, so the log already holds wmposMediaOpen when this handler asks for
    // the duration.
    QObject::connect(&player, &MediaPlayer::OpenStateChange, &player, [&](int s) {
        if (s == wmposMediaOpen)
            durationAtOpen = player.currentMedia()->getItemInfo(QStringLiteral("Duration"));
    });

    player.setURL(path);
    QCOMPARE(player.URL(), path);
    // The first open states and Transitioning come while setting the URL.
    QCOMPARE(log.open.mid(0, 3), (QList<int>{wmposPlaylistChanging, wmposMediaChanging, wmposMediaLocating}));
    QCOMPARE(log.play, QList<int>{wmppsTransitioning});

    // Auto-start is off, so the player settles at Ready after opening rather than playing.
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    QCOMPARE(log.open, (QList<int>{wmposPlaylistChanging, wmposMediaChanging, wmposMediaLocating,
                                   wmposMediaLoading, wmposMediaOpening, wmposMediaOpen}));
    QCOMPARE(player.openState(), int(wmposMediaOpen));
    // The value read inside the handler is "1" for a 1-second file; an empty string would convert
    // to 0.0 and fail this check.
    QCOMPARE(durationAtOpen.toDouble(), 1.0);
    QCOMPARE(player.controls()->currentPositionString(), QStringLiteral("00:00"));

    player.controls()->play();
    // play() moves the state to Playing synchronously, before the engine confirms.
    QCOMPARE(player.playState(), int(wmppsPlaying));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // Natural end is reported as MediaEnded and then Stopped, and the position text is then empty
    // again.
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsReady, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    QCOMPARE(player.controls()->currentPositionString(), QString());
}

void TestMediaPlayer::autoStartOffOpensPaused()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    player.setURL(wavFile("still.wav", 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // The file lasts 1 s; waiting 1.5 s shows that Ready means paused at the start and not quietly
    // playing.
    QTest::qWait(1500); // longer than the media: it would have ended if it played
    QCOMPARE(player.playState(), int(wmppsReady));
    QVERIFY(!log.play.contains(wmppsPlaying));
    QCOMPARE(player.controls()->currentPosition(), 0.0);
}

void TestMediaPlayer::autoStartOnPlaysAtOnce()
{
    MediaPlayer player; // autoStart is on unless switched off
    QVERIFY(player.settings()->autoStart());
    StateLog log(player);
    player.setURL(wavFile("auto.wav", 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // With auto-start on, the sequence goes straight from Transitioning to Playing, without the
    // Ready that localStateSequence sees.
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
}

void TestMediaPlayer::playRightAfterUrlSkipsReady()
{
    // The program's own start: URL, then the media object, then play.
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    player.setURL(wavFile("start.wav", 1.5));
    // The media object is taken before the file has opened; the later checks show that the same
    // object gains the duration once the engine knows it.
    auto media = player.currentMedia();
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QString()); // not known yet
    // play() is called while still opening, so Ready is never reported and the sequence below goes
    // straight from Transitioning to Playing.
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1.5"));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1.5"));
}

void TestMediaPlayer::pausePlayStop()
{
    MediaPlayer player;
    StateLog log(player);
    auto controls = player.controls();
    player.setURL(wavFile("long3.wav", 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    // Waiting for 0.2 s of progress ensures the later pause happens mid-playback and not at
    // position zero.
    QTRY_VERIFY_WITH_TIMEOUT(controls->currentPosition() > 0.2, kOpenTimeout);

    controls->pause();
    QCOMPARE(player.playState(), int(wmppsPaused));
    QTest::qWait(200); // what the sound device held is let go
    const double pausedAt = controls->currentPosition();
    QTest::qWait(500);
    // A 0.1 s tolerance absorbs a position update already in flight while still catching playback
    // that continued through the pause.
    QVERIFY(std::abs(controls->currentPosition() - pausedAt) < 0.1);

    controls->play();
    QCOMPARE(player.playState(), int(wmppsPlaying));
    // Resuming from pause must carry on from pausedAt, so progress is measured against it.
    QTRY_VERIFY_WITH_TIMEOUT(controls->currentPosition() > pausedAt + 0.1, kOpenTimeout);

    controls->stop();
    QCOMPARE(player.playState(), int(wmppsStopped));
    QCOMPARE(controls->currentPositionString(), QString());
    // After stop, the position reads 0.0 and its text is empty, the same as before any media was
    // loaded.
    QCOMPARE(controls->currentPosition(), 0.0);
    controls->stop(); // already stopped: nothing more is reported
    // A second stop adds no second Stopped, and a manual stop never reports MediaEnded.
    QCOMPARE(log.play.count(wmppsStopped), 1);
    QVERIFY(!log.play.contains(wmppsMediaEnded));

    // Play after stop starts the same media again from its beginning.
    log.clear();
    controls->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    // Under 1.0 s into a 3 s file shows playback restarted rather than resumed from where it
    // stopped.
    QVERIFY(controls->currentPosition() < 1.0);
    // Restarting after stop goes through Transitioning again, as a fresh open would.
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsPlaying}));
    controls->stop();
}

void TestMediaPlayer::handlerStoppingAtEndLikeTheProgram()
{
    // The program answers Media ended and Stopped with stop, processing
    // events on the way: the player ends at Stopped, reported once.
    MediaPlayer player;
    auto controls = player.controls();
    QList<int> seen;
    // The handler re-enters the event loop and calls stop from inside the player's own signal,
    // both at MediaEnded and at Stopped. The player must not report Stopped twice or loop.
    connect(&player, &MediaPlayer::StatusChange, this, [&] {
        seen << player.playState();
        QCoreApplication::processEvents();
        if (player.playState() == wmppsMediaEnded || player.playState() == wmppsStopped)
            controls->stop();
        QCoreApplication::processEvents();
    });
    player.settings()->setAutoStart(false);
    player.setURL(wavFile("end.wav", 1.0));
    controls->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // Extra wait so a late, duplicate Stopped would still reach the list before the comparison.
    QTest::qWait(200);
    QCOMPARE(seen, (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
}

void TestMediaPlayer::durationText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wav 1.5 s") << QStringLiteral("d15.wav") << QStringLiteral("1.5");
    QTest::newRow("wav 2.25 s") << QStringLiteral("d225.wav") << QStringLiteral("2.25");
    // Whole seconds are written without a fraction, "2", while other values keep only needed
    // digits, such as "2.25".
    QTest::newRow("y4m 2 s") << QStringLiteral("d2.y4m") << QStringLiteral("2");
}

void TestMediaPlayer::durationText()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The expected text doubles as the length of the file to generate, so every row is consistent
    // by construction.
    const double seconds = expected.toDouble();
    const QString path = name.endsWith(QLatin1String(".wav")) ? wavFile(name, seconds) : y4mFile(name, seconds);
    // A locale that writes decimal commas changes nothing.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    player.setURL(path);
    auto media = player.currentMedia();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), expected);
    // Generated files carry no title tag, and a missing tag reads as an empty string.
    QCOMPARE(media->getItemInfo(QStringLiteral("Title")), QString());
    QLocale::setDefault(previous);
}

void TestMediaPlayer::durationStaysWithItsItem()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    // Before any URL, currentMedia still returns an object, whose item info is empty.
    auto none = player.currentMedia();
    QCOMPARE(none->getItemInfo(QStringLiteral("Duration")), QString());

    player.setURL(wavFile("first.wav", 1.5));
    auto first = player.currentMedia();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);

    player.setURL(wavFile("second.wav", 2.25));
    auto second = player.currentMedia();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // Each media object keeps the duration of its own file; loading the second file does not
    // change what the first object reports.
    QCOMPARE(first->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1.5"));
    QCOMPARE(second->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.25"));

    // close() forgets the URL, but the last media object, and the player's current media, still
    // report the duration of the closed file.
    player.close();
    QCOMPARE(second->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.25"));
    QCOMPARE(player.currentMedia()->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.25"));
}

void TestMediaPlayer::positionTextFormat_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0.0 << QStringLiteral("00:00");
    // The fraction is dropped, not rounded: 59.99 s stays at 59 and never becomes 01:00.
    QTest::newRow("fraction dropped") << 59.99 << QStringLiteral("00:59");
    // 754.2 s is 12 × 60 + 34.2, so 12:34 after dropping the fraction.
    QTest::newRow("minutes") << 754.2 << QStringLiteral("12:34");
    QTest::newRow("last before an hour") << 3599.9 << QStringLiteral("59:59");
    // From one hour on, an hours field is added without a leading zero, while minutes and seconds
    // keep two digits.
    QTest::newRow("one hour") << 3600.0 << QStringLiteral("1:00:00");
    // 37230.5 s is 10 × 3600 + 20 × 60 + 30.5, giving 10:20:30.
    QTest::newRow("hours") << 37230.5 << QStringLiteral("10:20:30");
    // Negative input is clamped to zero rather than printed with a sign.
    QTest::newRow("negative") << -3.0 << QStringLiteral("00:00");
}

void TestMediaPlayer::positionTextFormat()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(PlayerText::position(seconds), text);
}

void TestMediaPlayer::positionStringPastOneHour()
{
    // An hour and a bit of silence: 8 kHz, mono, 8 bits (29 MB).
    const QString path = file("hour.wav");
    MediaFixtures::WavSpec spec;
    spec.bitsPerSample = 8;
    // A frequency of zero gives the silence the comment above names. At 8 bits mono, 3630 s at 8
    // kHz is about 29 MB.
    spec.frequency = 0;
    spec.seconds = 3630;
    QVERIFY(MediaFixtures::writeWav(path, spec));

    MediaPlayer player;
    player.settings()->setAutoStart(false);
    player.setURL(path);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    QCOMPARE(player.currentMedia()->getItemInfo(QStringLiteral("Duration")), QStringLiteral("3630"));
    auto controls = player.controls();
    // 3605.5 s is one hour plus 5.5 s, so the text has the hours form and drops the half second.
    controls->setCurrentPosition(3605.5);
    QTRY_COMPARE_WITH_TIMEOUT(controls->currentPositionString(), QStringLiteral("1:00:05"), kOpenTimeout);
    // Seeking back below an hour must switch the text to the short mm:ss form again.
    controls->setCurrentPosition(65.5);
    QTRY_COMPARE_WITH_TIMEOUT(controls->currentPositionString(), QStringLiteral("01:05"), kOpenTimeout);
    // The large file is deleted at once so it does not stay in the shared folder for the remaining
    // tests.
    QFile::remove(path);
}

void TestMediaPlayer::seekClamps()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    auto controls = player.controls();
    player.setURL(wavFile("seek3.wav", 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);

    // Seeking works while ready (paused).
    controls->setCurrentPosition(2.0);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(controls->currentPosition() - 2.0) < 0.05, kOpenTimeout);

    // Below 0 goes to the start, not to one second before the end.
    controls->setCurrentPosition(-1.0);
    QTRY_VERIFY_WITH_TIMEOUT(controls->currentPosition() < 0.05, kOpenTimeout);
    // A second check after 300 ms catches a late wrap-around that would land near the end after
    // first showing the start.
    QTest::qWait(300);
    QVERIFY(controls->currentPosition() < 0.05);
    // Seeking while paused does not start playback.
    QCOMPARE(player.playState(), int(wmppsReady));

    // Past the end goes to the end: the media has ended.
    controls->play();
    controls->setCurrentPosition(1000.0);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kOpenTimeout);
    QVERIFY(log.play.contains(wmppsMediaEnded));
}

void TestMediaPlayer::volumeAndStretch()
{
    MediaPlayer player;
    auto settings = player.settings();
    player.settings()->setAutoStart(false);
    player.setURL(wavFile("vol.wav", 1.0));
    // Settings reach the engine as queued writes, in order, without the
    // window waiting for them.
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 50.0); // the control's default
    settings->setVolume(100);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 100.0);
    settings->setVolume(0);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 0.0);
    // Volume is clamped to 0..100 in the settings, so 250 is stored as 100 and the engine receives
    // 100.
    settings->setVolume(250);
    QCOMPARE(settings->volume(), 100);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 100.0);
    // Below range is clamped to 0; only the stored setting is checked here.
    settings->setVolume(-5);
    QCOMPARE(settings->volume(), 0);

    // The picture keeps its shape either way; stretching decides whether it
    // may grow beyond its own size (the picture itself: tst_videosurface).
    // The engine gives the choice "no" as false.
    const auto unscaled = [&] { return MediaPlayerEngineAccess::property(player, "video-unscaled"); };
    QVERIFY(player.stretchToFit());
    QTRY_COMPARE(unscaled(), QVariant(false));
    QCOMPARE(MediaPlayerEngineAccess::property(player, "keepaspect").toBool(), true);
    player.setStretchToFit(false);
    // Without stretching, video-unscaled is set to downscale-big: the picture may shrink to fit
    // but is not enlarged; keepaspect stays true either way.
    QTRY_COMPARE(unscaled(), QVariant(QStringLiteral("downscale-big")));
    QCOMPARE(MediaPlayerEngineAccess::property(player, "keepaspect").toBool(), true);
    player.setStretchToFit(true);
    QTRY_COMPARE(unscaled(), QVariant(false));
}

// Counts the engine's synchronous property reads, each of which waits for the
// engine's core thread (busy for up to a good part of a second while it opens
// outputs or drops a connection).
class SyncReadCounter {
public:
    // MpvForTests gives the library's function table. The constructor swaps its get_property entry
    // for a counting wrapper that then calls the saved original.
    SyncReadCounter() : m_api(MpvForTests())
    {
        // A null table means the library was not loaded, and valid() reports that; the destructor
        // leaves the table alone then.
        if (!m_api)
            return;
        s_original = m_api->get_property;
        s_count = 0;
        s_names.clear();
        // A lambda can become a plain function pointer only if it captures nothing, so the count,
        // names and saved original must be static members rather than instance fields.
        m_api->get_property = [](mpv_handle *ctx, const char *name, mpv_format format, void *data) {
            ++s_count;
            s_names << QString::fromUtf8(name);
            return s_original(ctx, name, format, data);
        };
    }
    // Puts the original function back so later tests read properties without counting. Because the
    // state is static, only one counter may exist at a time.
    ~SyncReadCounter()
    {
        if (m_api)
            m_api->get_property = s_original;
    }
    bool valid() const { return m_api != nullptr; }
    int count() const { return s_count; }
    QString names() const { return s_names.join(QLatin1Char(' ')); }

private:
    MpvApi *m_api;
    // static inline lets these be defined in the class, with no separate definition in this file.
    static inline decltype(&::mpv_get_property) s_original = nullptr;
    static inline int s_count = 0;
    static inline QStringList s_names;
};

void TestMediaPlayer::neverWaitsOnTheEngine()
{
    // Everything the program asks of the player, on a local file and a
    // network stream, without one read that waits for the engine.
    MediaFixtures::WavSpec spec;
    spec.seconds = 1.0;
    m_server.serve(QStringLiteral("/nowait.wav"), MediaFixtures::wav(spec), "audio/wav");
    const QString local = wavFile("nowait.wav", 2.0);
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    // The counter is built after setURL because only then is the library loaded and its table
    // available.
    player.setURL(local); // makes the engine (and loads its library)
    SyncReadCounter reads;
    QVERIFY(reads.valid());
    // The same reads the program makes while showing progress, run at each phase: ready, playing,
    // after a seek with pause, and at the end.
    const auto readEverything = [&] {
        player.controls()->currentPosition();
        player.controls()->currentPositionString();
        player.network()->bufferingProgress();
        player.network()->downloadProgress();
        player.currentMedia()->getItemInfo(QStringLiteral("Duration"));
    };

    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    readEverything();
    player.controls()->play();
    QTest::qWait(200);
    readEverything();
    player.controls()->setCurrentPosition(1.5);
    player.controls()->pause();
    readEverything();
    // Setting writes are made too, to show they are queued and cause no synchronous read either.
    player.settings()->setVolume(70);
    player.settings()->setBalance(30);
    player.setStretchToFit(false);
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);

    // The same checks over HTTP, where dropping a connection can keep the engine's core busy.
    player.setURL(m_server.url(QStringLiteral("/nowait.wav")));
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    readEverything();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    readEverything();
    // On failure the message lists each property that was read synchronously, in the order read.
    QVERIFY2(reads.count() == 0, qPrintable(QStringLiteral("read synchronously: ") + reads.names()));
}

void TestMediaPlayer::balanceChangesChannels_data()
{
    QTest::addColumn<int>("balance");
    QTest::addColumn<double>("leftDb");  // expected change of the left channel
    QTest::addColumn<double>("rightDb"); // and of the right one; -200 = silent
    QTest::newRow("centre") << 0 << 0.0 << 0.0;
    // Pushing the balance right lowers the left channel: at 50 its gain is 0.5, and 20 ×
    // log10(0.5) ≈ -6.02 dB. The right channel is unchanged.
    QTest::newRow("half right") << 50 << -6.02 << 0.0;
    QTest::newRow("full left") << -100 << 0.0 << -200.0;
    // At -25 the right channel keeps 0.75 of its level, and 20 × log10(0.75) ≈ -2.50 dB.
    QTest::newRow("quarter left") << -25 << 0.0 << -2.50;
    QTest::newRow("full right") << 100 << -200.0 << 0.0;
}

void TestMediaPlayer::balanceChangesChannels()
{
    QFETCH(int, balance);
    QFETCH(double, leftDb);
    QFETCH(double, rightDb);

    MediaPlayer player;
    // Balance is set before setURL, so it also checks that a queued setting reaches the engine
    // when it opens.
    player.settings()->setBalance(balance);
    player.setURL(wavFile("stereo.wav", 3.0, 2));
    // A meter after the balance filter: per-frame levels of each channel.
    MediaPlayerEngineAccess::setExtraAudioFilter(player, QStringLiteral("@meter:lavfi=[astats=metadata=1:reset=1]"));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);

    // The tone is a sine at half scale: -9.03 dBFS RMS on both channels.
    const double reference = 20 * std::log10(0.5 / std::sqrt(2.0));
    QVariantMap meter;
    // The first meter data shows the filter chain is running; the 300 ms wait after it lets levels
    // settle before the reading that is checked.
    QTRY_VERIFY_WITH_TIMEOUT(
        (meter = MediaPlayerEngineAccess::property(player, "af-metadata/meter").toMap()).size() > 0, kOpenTimeout);
    QTest::qWait(300);
    meter = MediaPlayerEngineAccess::property(player, "af-metadata/meter").toMap();
    const double left = rmsLevel(meter, 1);
    const double right = rmsLevel(meter, 2);
    // A -200 expectation means silent, accepted as anything under -90 dB; other rows must fall
    // within 0.5 dB of the reference plus the row's change.
    auto check = [&](double measured, double expectedChange) {
        if (expectedChange <= -200)
            return measured < -90;
        return std::abs(measured - (reference + expectedChange)) < 0.5;
    };
    QVERIFY2(check(left, leftDb), qPrintable(QStringLiteral("left %1 dB").arg(left)));
    QVERIFY2(check(right, rightDb), qPrintable(QStringLiteral("right %1 dB").arg(right)));
    QCOMPARE(player.settings()->balance(), balance);

    // Back to the centre while playing: both channels level again.
    player.settings()->setBalance(0);
    // The lambda is invoked inside the macro, so each poll reads a fresh meter; it succeeds once
    // both channels are back at the reference.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QVariantMap m = MediaPlayerEngineAccess::property(player, "af-metadata/meter").toMap();
            return std::abs(rmsLevel(m, 1) - reference) < 0.5 && std::abs(rmsLevel(m, 2) - reference) < 0.5;
        }(),
        kOpenTimeout);
    player.controls()->stop();
}

void TestMediaPlayer::mediaThatCannotOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("truncated header") << QStringLiteral("truncated");
    QTest::newRow("http 404") << QStringLiteral("404");
    QTest::newRow("http 500") << QStringLiteral("500");
    QTest::newRow("http garbage") << QStringLiteral("garbage");
    QTest::newRow("refused") << QStringLiteral("refused");
}

void TestMediaPlayer::mediaThatCannotOpen()
{
    QFETCH(QString, kind);
    QString url;
    if (kind == QLatin1String("missing")) {
        url = file("does-not-exist.wav");
    } else if (kind == QLatin1String("text")) {
        url = file("text.wav");
        MediaFixtures::writeBytes(url, QByteArray("no sound in here\n").repeated(200));
    } else if (kind == QLatin1String("empty")) {
        url = file("empty.wav");
        MediaFixtures::writeBytes(url, QByteArray());
    } else if (kind == QLatin1String("truncated")) {
        url = file("truncated.wav");
        // The first 20 bytes of a default WAV: a header cut short before it describes any audio.
        MediaFixtures::writeBytes(url, MediaFixtures::wav({}).left(20));
    } else if (kind == QLatin1String("404")) {
        m_server.serveStatus(QStringLiteral("/gone.wav"), 404);
        url = m_server.url(QStringLiteral("/gone.wav"));
    } else if (kind == QLatin1String("500")) {
        m_server.serveStatus(QStringLiteral("/broken.wav"), 500);
        url = m_server.url(QStringLiteral("/broken.wav"));
    } else if (kind == QLatin1String("garbage")) {
        m_server.serveGarbage(QStringLiteral("/garbage.wav"));
        url = m_server.url(QStringLiteral("/garbage.wav"));
    } else {
        // A URL on a port that nothing listens on, so the connection is refused.
        url = QStringLiteral("http://127.0.0.1:%1/x.wav").arg(TestHttpServer::closedPort());
    }

    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    player.setURL(url);
    player.controls()->play(); // asked to play at once, as the program does
    // Every failure ends in the same place: open state PlaylistOpenNoMedia and play state Ready,
    // even though play() was asked for.
    QTRY_COMPARE_WITH_TIMEOUT(player.openState(), int(wmposPlaylistOpenNoMedia), kOpenTimeout);
    QCOMPARE(player.playState(), int(wmppsReady));
    QTest::qWait(300);
    // The short wait lets a late Playing or MediaEnded arrive before these checks; none must, and
    // Open must never be reported.
    QVERIFY(!log.play.contains(wmppsPlaying));
    QVERIFY(!log.play.contains(wmppsMediaEnded));
    QVERIFY(!log.open.contains(wmposMediaOpen));
    QCOMPARE(player.currentMedia()->getItemInfo(QStringLiteral("Duration")), QString());
    QCOMPARE(player.controls()->currentPositionString(), QString());

    // The player goes on working: the next media plays.
    player.setURL(wavFile("after.wav", 1.0));
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    player.controls()->stop();
}

void TestMediaPlayer::httpFullSpeedPlays()
{
    MediaFixtures::WavSpec spec;
    spec.seconds = 1.0;
    m_server.serve(QStringLiteral("/full.wav"), MediaFixtures::wav(spec), "audio/wav");
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    player.setURL(m_server.url(QStringLiteral("/full.wav")));
    auto media = player.currentMedia();
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    // Over HTTP the open sequence gains MediaConnecting between Locating and Loading, unlike a
    // local file.
    QCOMPARE(log.open, (QList<int>{wmposPlaylistChanging, wmposMediaChanging, wmposMediaLocating,
                                   wmposMediaConnecting, wmposMediaLoading, wmposMediaOpening, wmposMediaOpen}));
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1"));
    // downloadProgress reaches 100 once the whole body has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(player.network()->downloadProgress(), 100, kOpenTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    // At least one request is required; the engine may ask for the file more than once.
    QVERIFY(m_server.requestCount(QStringLiteral("/full.wav")) >= 1);
}

void TestMediaPlayer::throttledServerBuffers()
{
    // 192000 bytes of sound per second, delivered at 80000 bytes per second:
    // the engine starts after its first look (about a second of sound) and
    // runs dry soon after.
    MediaFixtures::WavSpec spec;
    spec.sampleRate = 48000;
    spec.channels = 2;
    // 4 s of sound at 192000 bytes per second is 768000 bytes, which at 80000 bytes per second
    // takes about 9.6 s to arrive, so playback outruns delivery.
    spec.seconds = 4.0;
    m_server.serveThrottled(QStringLiteral("/slow.wav"), MediaFixtures::wav(spec), 80000, "audio/wav");
    MediaPlayer player;
    StateLog log(player);
    auto network = player.network();
    QList<int> buffering;
    QList<int> downloaded;
    // Progress is read inside the handler, while the state is Buffering, because that is when the
    // program would show it.
    connect(&player, &MediaPlayer::StatusChange, this, [&] {
        if (player.playState() == wmppsBuffering) {
            buffering << network->bufferingProgress();
            downloaded << network->downloadProgress();
        }
    });
    player.setURL(m_server.url(QStringLiteral("/slow.wav")));
    QTRY_VERIFY_WITH_TIMEOUT(log.play.contains(wmppsBuffering), kEndTimeout);
    QVERIFY(!buffering.isEmpty());
    for (int b : std::as_const(buffering))
        QVERIFY(b >= 0 && b <= 100);
    for (int dl : std::as_const(downloaded))
        QVERIFY2(dl > 0 && dl < 100, qPrintable(QString::number(dl)));
    // Buffering follows playing, and playing follows buffering.
    const qsizetype at = log.play.indexOf(wmppsBuffering);
    // at > 0 also guards at - 1; buffering must not be the first state and must come straight
    // after Playing.
    QVERIFY(at > 0 && log.play.at(at - 1) == wmppsPlaying);
    // Playback must resume after buffering; it is stopped by hand then rather than waiting for the
    // slow body to finish.
    QTRY_VERIFY_WITH_TIMEOUT(log.play.lastIndexOf(wmppsPlaying) > at, kEndTimeout);
    player.controls()->stop();
    QCOMPARE(player.playState(), int(wmppsStopped));
}

void TestMediaPlayer::cutConnectionDoesNotEndAsPlayed()
{
    MediaFixtures::WavSpec spec;
    spec.seconds = 2.5;
    const QByteArray body = MediaFixtures::wav(spec);
    // The server cuts the body after two fifths of its bytes, about the first second of the 2.5 s.
    m_server.serveCut(QStringLiteral("/cut.wav"), body, body.size() * 2 / 5);
    m_server.serve(QStringLiteral("/whole.wav"), MediaFixtures::wav({}), "audio/wav");

    MediaPlayer player;
    StateLog log(player);
    player.setURL(m_server.url(QStringLiteral("/cut.wav")));
    QTRY_VERIFY_WITH_TIMEOUT(log.play.contains(wmppsPlaying), kOpenTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QTest::qWait(300);
    // A cut connection stops the player without MediaEnded, so it cannot be taken for a file that
    // played through.
    QVERIFY(!log.play.contains(wmppsMediaEnded));
    QCOMPARE(player.playState(), int(wmppsStopped));

    log.clear();
    // A complete file afterwards plays with the normal end sequence, so the cut left nothing
    // behind.
    player.setURL(m_server.url(QStringLiteral("/whole.wav")));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
}

void TestMediaPlayer::stalledServerCanBeStoppedAndLeft()
{
    m_server.serveStalled(QStringLiteral("/stall.wav"));
    // Held in a unique_ptr so the player can be destroyed at a chosen moment while its request
    // hangs.
    auto player = std::make_unique<MediaPlayer>();
    StateLog log(*player);
    player->setURL(m_server.url(QStringLiteral("/stall.wav")));
    // Waiting for the request proves the player really is waiting on the server, not still setting
    // up.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/stall.wav")) >= 1, kOpenTimeout);
    QTest::qWait(500);
    // A server that accepts but never answers leaves the player in Transitioning.
    QCOMPARE(player->playState(), int(wmppsTransitioning));
    player->controls()->stop();
    // stop() takes effect at once even though the engine is still waiting on the connection.
    QCOMPARE(player->playState(), int(wmppsStopped));

    player->setURL(wavFile("unstalled.wav", 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(wmppsPlaying), kOpenTimeout);
    QVERIFY(!log.play.contains(wmppsMediaEnded));

    // Destroying a player that waits on a silent server returns.
    player->setURL(m_server.url(QStringLiteral("/stall.wav")));
    // At least two requests means this second request really reached the server before the player
    // is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/stall.wav")) >= 2, kOpenTimeout);
    // Destruction must return while the connection still hangs; only afterwards does the server
    // drop its side.
    player.reset();
    m_server.dropConnections();
}

void TestMediaPlayer::playlistWithOptions()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    StateLog log(player);
    auto list = std::make_shared<PlayerPlaylistObject>(
        QStringList{wavFile("track1.wav", 1.0), wavFile("track2.wav", 1.0)},
        QStringList{QStringLiteral("cdrom-device=/dev/sr7"), QStringLiteral("dvd-device=/dev/sr7")});
    player.setCurrentPlaylist(list);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "cdrom-device").toString(), QStringLiteral("/dev/sr7"));
    QCOMPARE(MediaPlayerEngineAccess::property(player, "dvd-device").toString(), QStringLiteral("/dev/sr7"));
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // Each track plays; only the end of the list is the end of the media.
    QCOMPARE(log.play, (QList<int>{wmppsTransitioning, wmppsReady, wmppsPlaying, wmppsTransitioning,
                                   wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    // Each track is opened, so MediaOpen is seen twice, once per track.
    QCOMPARE(log.open.count(wmposMediaOpen), 2);
}

void TestMediaPlayer::injectedDrives()
{
    MediaPlayer player;
    auto collection = std::make_shared<FakeCollection>();
    collection->drives << std::make_shared<FakeDrive>(QStringLiteral("/dev/sr0"), true)
                       << std::make_shared<FakeDrive>(QStringLiteral("/dev/sr1"), false);
    // The factory is called when cdromCollection() is asked for, and returns the fake instead of
    // the machine's drives.
    player.setDriveCollectionFactory([collection] { return collection; });
    auto drives = player.cdromCollection();
    QCOMPARE(drives->count(), 2);
    auto first = drives->item(0);
    QCOMPARE(first->device(), QStringLiteral("/dev/sr0"));
    QVERIFY(first->driveTest());
    first->eject();
    QCOMPARE(collection->drives.at(0)->ejects, 1);
    QVERIFY(!drives->item(1)->driveTest());
    // Items come back as the objects the factory made, so their playlists carry the fake's
    // options.
    QCOMPARE(drives->item(1)->playlist()->engineOptions(), QStringList{QStringLiteral("dvd-device=/dev/sr1")});

    // A factory that gives nothing still gives an empty collection.
    player.setDriveCollectionFactory([] { return std::shared_ptr<PlayerCdromCollectionObject>(); });
    QCOMPARE(player.cdromCollection()->count(), 0);
}

void TestMediaPlayer::realDriveListing()
{
    // The machine's own drives: as many as /sys/block lists (none here).
    MediaPlayer player;
    // System and AllEntries are needed because the sr* entries under /sys/block are symbolic
    // links.
    const int expected = int(QDir(QStringLiteral("/sys/block")).entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    QCOMPARE(player.cdromCollection()->count(), expected);

    // The listing itself, over a made-up block-device folder.
    QTemporaryDir sys;
    // Folders are made in unsorted order among names that are not sr*, so the listing must filter
    // and order them itself.
    for (const char *name : {"sda", "sr1", "sr0", "sr10", "loop0"})
        QVERIFY(QDir(sys.path()).mkdir(QString::fromLatin1(name)));
    LinuxCdromCollection listing(sys.path());
    QCOMPARE(listing.devices(), (QStringList{QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1"),
                                             QStringLiteral("/dev/sr10")}));
    QCOMPARE(listing.count(), 3);
    QCOMPARE(listing.item(2)->device(), QStringLiteral("/dev/sr10"));
    // One past the last index gives a null item rather than failing.
    QVERIFY(!listing.item(3));

    // A drive that cannot be opened holds no playable disc; its list is a DVD's.
    LinuxCdromDrive absent(file("no-such-drive"));
    // The device file does not exist, so driveTest reports no playable disc and eject must simply
    // return.
    QVERIFY(absent.driveTest());
    absent.eject();
    const auto list = absent.playlist();
    QCOMPARE(list->urls(), QStringList{QStringLiteral("dvd://")});
    QCOMPARE(list->engineOptions(), QStringList{QStringLiteral("dvd-device=") + file("no-such-drive")});
}

void TestMediaPlayer::closeStopsAndForgets()
{
    MediaPlayer idle;
    StateLog idleLog(idle);
    // Without a URL, close, stop and play signal nothing and create no engine.
    idle.close(); // nothing loaded: nothing happens
    idle.controls()->stop();
    idle.controls()->play();
    QVERIFY(idleLog.all.isEmpty());
    QVERIFY(!MediaPlayerEngineAccess::hasEngine(idle));

    MediaPlayer player;
    StateLog log(player);
    player.setURL(wavFile("close.wav", 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    log.clear();
    player.close();
    // close() reports Stopped before the open state goes back to undefined, and nothing else.
    QCOMPARE(log.all, (QList<QPair<char, int>>{{'p', wmppsStopped}, {'o', wmposUndefined}}));
    QCOMPARE(player.URL(), QString());
    QCOMPARE(player.controls()->currentPositionString(), QString());
    // After close nothing is loaded, so play neither changes the state nor signals, and the log
    // stays at two entries.
    player.controls()->play(); // nothing left to play
    QTest::qWait(300);
    QCOMPARE(player.playState(), int(wmppsStopped));
    QCOMPARE(log.all.size(), 2);
}

void TestMediaPlayer::destroyedInsideHandler()
{
    // A handler that processes events and then destroys the player while
    // the player is still emitting.
    QPointer<MediaPlayer> player = new MediaPlayer;
    int calls = 0;
    connect(player.data(), &MediaPlayer::StatusChange, this, [&] {
        ++calls;
        QCoreApplication::processEvents();
        // Deletes the player inside its own StatusChange once it plays; the player must survive
        // returning into code that is still emitting.
        if (player && player->playState() == wmppsPlaying)
            delete player.data();
    });
    connect(player.data(), &MediaPlayer::OpenStateChange, this, [] { QCoreApplication::processEvents(); });
    player->setURL(wavFile("gone.wav", 1.0));
    // The deletion happens once Playing is reached; null shows the handler ran to the delete.
    QTRY_VERIFY_WITH_TIMEOUT(player.isNull(), kOpenTimeout);
    QTest::qWait(200);
    // At least two calls: Transitioning, then Playing where the delete happens.
    QVERIFY(calls >= 2);
}

void TestMediaPlayer::fullScreenAndDoubleClick()
{
    QWidget window;
    window.resize(320, 240);
    // Parented to the window so the window deletes it; the first part tests the player embedded in
    // a shown window.
    auto *player = new MediaPlayer(&window);
    player->setGeometry(10, 10, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QList<int>> clicks;
    QList<bool> fullScreenSeen;
    connect(player, &MediaPlayer::DoubleClick, this, [&](int x, int y, int keys) {
        clicks << QList<int>{x, y, keys};
        fullScreenSeen << player->fullScreen();
    });

    // Embedded: the double-click is reported, nothing else changes.
    QTest::mouseDClick(player, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 30));
    QCOMPARE(clicks.size(), 1);
    // Modifier keys are reported as numbers: Shift gives 1 here and Control gives 2 below.
    QCOMPARE(clicks.last(), (QList<int>{40, 30, 1}));
    QVERIFY(!player->fullScreen());

    // Full screen: a window of its own; a double-click is reported first,
    // while still in full screen, and then leaves it.
    player->setFullScreen(true);
    QVERIFY(player->fullScreen());
    QWidget *screenWindow = nullptr;
    // The full-screen window is a separate top-level widget, found by its object name.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MediaPlayerFullScreen"))
            screenWindow = w;
    }
    QVERIFY(screenWindow);
    QVERIFY(screenWindow->isVisible());
    QVERIFY(screenWindow->windowState() & Qt::WindowFullScreen);
    QTest::mouseDClick(screenWindow, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.last(), (QList<int>{5, 6, 2}));
    // The handler saw fullScreen() still true, so DoubleClick is emitted before leaving full
    // screen.
    QCOMPARE(fullScreenSeen.last(), true);
    QVERIFY(!player->fullScreen());
    QVERIFY(!screenWindow->isVisible());

    // Esc leaves as well; the setter works both ways.
    player->setFullScreen(true);
    QVERIFY(screenWindow->isVisible());
    QTest::keyClick(screenWindow, Qt::Key_Escape);
    QVERIFY(!player->fullScreen());
    player->setFullScreen(true);
    player->setFullScreen(false);
    QVERIFY(!player->fullScreen());
    QVERIFY(!screenWindow->isVisible());
    // Closed by the window system: full screen is left, nothing is lost.
    player->setFullScreen(true);
    // QWidget::close returns false here, so the close event was refused; the player leaves full
    // screen and hides the window itself.
    QVERIFY(screenWindow->close() == false);
    QVERIFY(!player->fullScreen());
    QVERIFY(!screenWindow->isVisible());
    QVERIFY(window.isVisible());
    // Closing the window reports no double-click, so the count stays at two.
    QCOMPARE(clicks.size(), 2);
}

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
