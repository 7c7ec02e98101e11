// The player component over the real engine on local files: state
// sequences, transport, durations and positions, seeking, volume, balance
// and stretching, playlists, closing, and handlers that re-enter or destroy
// the player. Media files are written by the test itself.
#include "MediaFixtures.h"
#include "MediaFolder.h"
#include "PlayLog.h"
#include "platform/player/MediaPlayer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "platform/player/PlayerText.h"

#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// Bound in milliseconds for a freshly set URL or playlist to reach Ready or Playing. It is also
// used for seeks and meter readings, which arrive from the engine later, so each wait polls rather
// than checking once.
constexpr int kOpenTimeout = 15000;
// Bound for a whole play-through to reach Stopped. It is longer than the open bound because it
// covers opening plus the media's own length, up to 3 s here.
constexpr int kEndTimeout = 20000;

// Reads one channel's RMS level in dB from the astats filter's metadata, whose keys carry the
// channel number; the balance test reads 1 as left and 2 as right. Silence written as "-inf"
// becomes -200, which lies below the -90 threshold of the balance check. Text that does not parse
// gives NaN, and NaN fails every comparison, so a bad reading fails the check instead of passing.
double rmsLevel(const QVariantMap &meter, int channel)
{
    const QString text = meter.value(QStringLiteral("lavfi.astats.%1.RMS_level").arg(channel)).toString();
    if (text == QLatin1String("-inf"))
        return -200.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : std::nan("");
}

} // namespace

class TestMediaPlayerLocal : public QObject {
    Q_OBJECT

private slots:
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
    void balanceChangesChannels_data();
    void balanceChangesChannels();
    void playlistWithOptions();
    void closeStopsAndForgets();
    void destroyedInsideHandler();

private:
    // Shared folder that all generated media are written into; initTestCase stops the whole run if
    // it could not be made.
    MediaFolder m_media;
};

void TestMediaPlayerLocal::initTestCase()
{
    QVERIFY(m_media.isValid());
}

void TestMediaPlayerLocal::engineIsMadeLazily()
{
    MediaPlayer player;
    auto settings = player.settings();
    settings->setVolume(30);
    settings->setBalance(-40);
    settings->setAutoStart(false);
    player.setStretchToFit(false);
    // Settings, autoStart and stretch changes alone do not create the engine. Meanwhile the
    // position text is empty and the state is Undefined.
    QVERIFY(!MediaPlayerEngineAccess::hasEngine(player));
    QCOMPARE(player.controls()->currentPositionString(), QString());
    QCOMPARE(player.playState(), int(wmppsUndefined));

    // Settings given before the engine existed hold once it is made.
    player.setURL(m_media.wav("lazy.wav", 1.0));
    // setURL is what creates the engine, before it returns.
    QVERIFY(MediaPlayerEngineAccess::hasEngine(player));
    // (They are queued before the load, so they are in place once it is.)
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // The volume of 30, set with no engine present, is the engine's volume. keepaspect is true
    // although stretching was switched off.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 30.0);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "keepaspect").toBool(), true);
    // A single audio filter entry is present, with the balance at -40.
    QVERIFY(MediaPlayerEngineAccess::property(player, "af").toList().size() == 1);
    // With autoStart off the engine is left paused once loaded, and the player reports that as
    // Ready.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "pause").toBool(), true);
    // The engine's own configuration, on-screen controls, key bindings and scripts are all found
    // switched off.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "config").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "osc").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "input-default-bindings").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "input-vo-keyboard").toBool(), false);
    QCOMPARE(MediaPlayerEngineAccess::property(player, "load-scripts").toBool(), false);
    QCOMPARE(settings->volume(), 30);
    QCOMPARE(settings->balance(), -40);
    QCOMPARE(settings->autoStart(), false);
}

void TestMediaPlayerLocal::localStateSequence_data()
{
    QTest::addColumn<QString>("name");
    // The same sequence runs over an audio-only WAV and a Y4M video, both one second long.
    QTest::newRow("wav") << QStringLiteral("seq.wav");
    QTest::newRow("y4m") << QStringLiteral("seq.y4m");
}

void TestMediaPlayerLocal::localStateSequence()
{
    QFETCH(QString, name);
    const QString path = name.endsWith(QLatin1String(".wav")) ? m_media.wav(name, 1.0) : m_media.y4m(name, 1.0);
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    // Whoever hears "open" can read the media's duration at once.
    QString durationAtOpen;
    // The duration must be readable within the same call that reports MediaOpen, not only some
    // time after it.
    QObject::connect(&player, &MediaPlayer::OpenStateChange, &player, [&](int s) {
        if (s == wmposMediaOpen)
            durationAtOpen = player.currentMedia()->getItemInfo(QStringLiteral("Duration"));
    });

    player.setURL(path);
    QCOMPARE(player.URL(), path);
    // The first open states and Transitioning come while setting the URL.
    QCOMPARE(log.open().mid(0, 3), (QList<int>{wmposPlaylistChanging, wmposMediaChanging, wmposMediaLocating}));
    QCOMPARE(log.play(), QList<int>{wmppsTransitioning});

    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    QCOMPARE(log.open(),
        (QList<int>{wmposPlaylistChanging, wmposMediaChanging, wmposMediaLocating, wmposMediaLoading, wmposMediaOpening,
            wmposMediaOpen}));
    QCOMPARE(player.openState(), int(wmposMediaOpen));
    QCOMPARE(durationAtOpen.toDouble(), 1.0);
    // At Ready the position text is "00:00"; once the media ends and stops it becomes empty again
    // (see the final compare).
    QCOMPARE(player.controls()->currentPositionString(), QStringLiteral("00:00"));

    player.controls()->play();
    // play() reports Playing at once, without waiting for the engine.
    QCOMPARE(player.playState(), int(wmppsPlaying));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // Ready appears here only because the test waited for it before calling play; compare
    // playRightAfterUrlSkipsReady.
    QCOMPARE(log.play(), (QList<int>{wmppsTransitioning, wmppsReady, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    QCOMPARE(player.controls()->currentPositionString(), QString());
}

void TestMediaPlayerLocal::autoStartOffOpensPaused()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    player.setURL(m_media.wav("still.wav", 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // At 1.5 s this wait exceeds the 1.0 s file, so the state would already be Stopped had
    // anything played.
    QTest::qWait(1500); // longer than the media: it would have ended if it played
    QCOMPARE(player.playState(), int(wmppsReady));
    QVERIFY(!log.play().contains(wmppsPlaying));
    QCOMPARE(player.controls()->currentPosition(), 0.0);
}

void TestMediaPlayerLocal::autoStartOnPlaysAtOnce()
{
    // The default settings are used, so the file plays without any call to play.
    MediaPlayer player; // autoStart is on unless switched off
    QVERIFY(player.settings()->autoStart());
    PlayLog log(&player);
    player.setURL(m_media.wav("auto.wav", 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // No Ready state is reported: Transitioning leads straight to Playing.
    QCOMPARE(log.play(), (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
}

void TestMediaPlayerLocal::playRightAfterUrlSkipsReady()
{
    // The program's own start: URL, then the media object, then play.
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    player.setURL(m_media.wav("start.wav", 1.5));
    auto media = player.currentMedia();
    // Right after setURL the engine has not opened the file, so the duration is still empty.
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QString()); // not known yet
    // play is called before Ready; the log below shows that Ready is then skipped. The duration
    // fills in once playing and is kept after the stop.
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1.5"));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QCOMPARE(log.play(), (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1.5"));
}

void TestMediaPlayerLocal::pausePlayStop()
{
    MediaPlayer player;
    PlayLog log(&player);
    auto controls = player.controls();
    // autoStart is on by default, so this 3 s file starts playing by itself.
    player.setURL(m_media.wav("long3.wav", 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    // The test waits for the position to pass 0.2 s, so that the pause freezes a point well away
    // from the start.
    QTRY_VERIFY_WITH_TIMEOUT(controls->currentPosition() > 0.2, kOpenTimeout);

    controls->pause();
    QCOMPARE(player.playState(), int(wmppsPaused));
    QTest::qWait(200); // what the sound device held is let go
    const double pausedAt = controls->currentPosition();
    QTest::qWait(500);
    // A drift under 0.1 s across 500 ms shows that the position is frozen while paused.
    QVERIFY(std::abs(controls->currentPosition() - pausedAt) < 0.1);

    controls->play();
    QCOMPARE(player.playState(), int(wmppsPlaying));
    QTRY_VERIFY_WITH_TIMEOUT(controls->currentPosition() > pausedAt + 0.1, kOpenTimeout);

    controls->stop();
    QCOMPARE(player.playState(), int(wmppsStopped));
    // stop empties the position text and resets the numeric position to 0.0.
    QCOMPARE(controls->currentPositionString(), QString());
    QCOMPARE(controls->currentPosition(), 0.0);
    controls->stop(); // already stopped: nothing more is reported
    // A stop that ends playback early reports Stopped exactly once and never MediaEnded.
    QCOMPARE(log.play().count(wmppsStopped), 1);
    QVERIFY(!log.play().contains(wmppsMediaEnded));

    // Play after stop starts the same media again from its beginning.
    log.clear();
    controls->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    QVERIFY(controls->currentPosition() < 1.0);
    // After a stop, play goes through Transitioning straight to Playing, restarting at under 1.0
    // s.
    QCOMPARE(log.play(), (QList<int>{wmppsTransitioning, wmppsPlaying}));
    controls->stop();
}

void TestMediaPlayerLocal::handlerStoppingAtEndLikeTheProgram()
{
    // The program answers Media ended and Stopped with stop, processing
    // events on the way: the player ends at Stopped, reported once.
    MediaPlayer player;
    auto controls = player.controls();
    QList<int> seen;
    // The handler re-enters the event loop both before and after calling stop, on MediaEnded and
    // again on Stopped. The stop issued at Stopped must add no second Stopped.
    connect(&player, &MediaPlayer::StatusChange, this, [&] {
        seen << player.playState();
        QCoreApplication::processEvents();
        if (player.playState() == wmppsMediaEnded || player.playState() == wmppsStopped)
            controls->stop();
        QCoreApplication::processEvents();
    });
    player.settings()->setAutoStart(false);
    player.setURL(m_media.wav("end.wav", 1.0));
    controls->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // The extra 200 ms gives any late emission time to arrive before the list is compared.
    QTest::qWait(200);
    QCOMPARE(seen, (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
}

void TestMediaPlayerLocal::durationText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Expected texts are exact strings: 1.5 s gives "1.5", not "1.50", and 2 s gives "2", not
    // "2.0".
    QTest::newRow("wav 1.5 s") << QStringLiteral("d15.wav") << QStringLiteral("1.5");
    QTest::newRow("wav 2.25 s") << QStringLiteral("d225.wav") << QStringLiteral("2.25");
    QTest::newRow("y4m 2 s") << QStringLiteral("d2.y4m") << QStringLiteral("2");
}

void TestMediaPlayerLocal::durationText()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const double seconds = expected.toDouble();
    const QString path = name.endsWith(QLatin1String(".wav")) ? m_media.wav(name, seconds) : m_media.y4m(name, seconds);
    // A locale that writes decimal commas changes nothing.
    const QLocale previous;
    // German writes decimal commas, so a locale-following formatter would produce "1,5" instead of
    // "1.5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    player.setURL(path);
    auto media = player.currentMedia();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), expected);
    // The generated files carry no title, so the Title text is empty.
    QCOMPARE(media->getItemInfo(QStringLiteral("Title")), QString());
    QLocale::setDefault(previous);
}

void TestMediaPlayerLocal::durationStaysWithItsItem()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    // Before any URL is set, currentMedia still returns an object; its duration is empty.
    auto none = player.currentMedia();
    QCOMPARE(none->getItemInfo(QStringLiteral("Duration")), QString());

    player.setURL(m_media.wav("first.wav", 1.5));
    auto first = player.currentMedia();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);

    player.setURL(m_media.wav("second.wav", 2.25));
    auto second = player.currentMedia();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // Each media object keeps its own duration after the URL moves on: the first file still gives
    // 1.5 once the second one is loaded.
    QCOMPARE(first->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1.5"));
    QCOMPARE(second->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.25"));

    // close keeps the last item's duration, both on the object held here and on the player's
    // current media.
    player.close();
    QCOMPARE(second->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.25"));
    QCOMPARE(player.currentMedia()->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.25"));
}

void TestMediaPlayerLocal::positionTextFormat_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Seconds are truncated and minutes and seconds padded to two digits: 754.2 is 12 min 34 s,
    // giving "12:34". From 3600 on, an unpadded hour field appears: 37230.5 is 10 h 20 min 30 s,
    // giving "10:20:30". Negative times show "00:00".
    QTest::newRow("start") << 0.0 << QStringLiteral("00:00");
    QTest::newRow("fraction dropped") << 59.99 << QStringLiteral("00:59");
    QTest::newRow("minutes") << 754.2 << QStringLiteral("12:34");
    QTest::newRow("last before an hour") << 3599.9 << QStringLiteral("59:59");
    QTest::newRow("one hour") << 3600.0 << QStringLiteral("1:00:00");
    QTest::newRow("hours") << 37230.5 << QStringLiteral("10:20:30");
    QTest::newRow("negative") << -3.0 << QStringLiteral("00:00");
}

void TestMediaPlayerLocal::positionTextFormat()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    // PlayerText::position is tested directly, without a player or an engine.
    QCOMPARE(PlayerText::position(seconds), text);
}

void TestMediaPlayerLocal::positionStringPastOneHour()
{
    // An hour and a bit of silence: 8 kHz, mono, 8 bits (29 MB).
    const QString path = m_media.path("hour.wav");
    // frequency 0 gives a silent file, and 3630 s is one hour and thirty seconds. At 8000 one-byte
    // samples a second, that makes 29,040,000 bytes of sample data.
    MediaFixtures::WavSpec spec;
    spec.bitsPerSample = 8;
    spec.frequency = 0;
    spec.seconds = 3630;
    QVERIFY(MediaFixtures::writeWav(path, spec));

    MediaPlayer player;
    player.settings()->setAutoStart(false);
    player.setURL(path);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // A whole-second length is written without a fraction: "3630".
    QCOMPARE(player.currentMedia()->getItemInfo(QStringLiteral("Duration")), QStringLiteral("3630"));
    auto controls = player.controls();
    // 3605.5 s is 1 h 0 min 5 s, giving "1:00:05". Seeking back to 65.5 s gives "01:05", showing
    // that the hour field goes away again.
    controls->setCurrentPosition(3605.5);
    QTRY_COMPARE_WITH_TIMEOUT(controls->currentPositionString(), QStringLiteral("1:00:05"), kOpenTimeout);
    controls->setCurrentPosition(65.5);
    QTRY_COMPARE_WITH_TIMEOUT(controls->currentPositionString(), QStringLiteral("01:05"), kOpenTimeout);
    // The large file is removed at once rather than left in the shared folder.
    QFile::remove(path);
}

void TestMediaPlayerLocal::seekClamps()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    auto controls = player.controls();
    player.setURL(m_media.wav("seek3.wav", 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);

    // Seeking works while ready (paused).
    controls->setCurrentPosition(2.0);
    // Seeking works before playback starts, landing within 0.05 s of the target.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(controls->currentPosition() - 2.0) < 0.05, kOpenTimeout);

    // Below 0 goes to the start, not to one second before the end.
    controls->setCurrentPosition(-1.0);
    QTRY_VERIFY_WITH_TIMEOUT(controls->currentPosition() < 0.05, kOpenTimeout);
    // The 300 ms pause confirms the position stays at the start and the state stays Ready, so a
    // seek does not start playback.
    QTest::qWait(300);
    QVERIFY(controls->currentPosition() < 0.05);
    QCOMPARE(player.playState(), int(wmppsReady));

    // Past the end goes to the end: the media has ended.
    controls->play();
    // Seeking to 1000 s in a 3 s file goes to the end, so the media ends and the player stops.
    controls->setCurrentPosition(1000.0);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kOpenTimeout);
    QVERIFY(log.play().contains(wmppsMediaEnded));
}

void TestMediaPlayerLocal::volumeAndStretch()
{
    MediaPlayer player;
    auto settings = player.settings();
    player.settings()->setAutoStart(false);
    player.setURL(m_media.wav("vol.wav", 1.0));
    // Settings reach the engine as queued writes, in order, without the
    // window waiting for them.
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 50.0); // the control's default
    settings->setVolume(100);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 100.0);
    settings->setVolume(0);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 0.0);
    // Values outside 0–100 are clamped when set: 250 is stored as 100 and also reaches the engine
    // as 100. -5 is stored as 0.
    settings->setVolume(250);
    QCOMPARE(settings->volume(), 100);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(player, "volume").toDouble(), 100.0);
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
    QTRY_COMPARE(unscaled(), QVariant(QStringLiteral("downscale-big")));
    QCOMPARE(MediaPlayerEngineAccess::property(player, "keepaspect").toBool(), true);
    player.setStretchToFit(true);
    QTRY_COMPARE(unscaled(), QVariant(false));
}

void TestMediaPlayerLocal::balanceChangesChannels_data()
{
    QTest::addColumn<int>("balance");
    QTest::addColumn<double>("leftDb");  // expected change of the left channel
    QTest::addColumn<double>("rightDb"); // and of the right one; -200 = silent
    QTest::newRow("centre") << 0 << 0.0 << 0.0;
    // The expected values fit a linear gain of 1 − |balance|/100 on the far channel. Balance 50
    // gives the left 0.5, and 20·log10(0.5) = -6.02 dB. Balance -25 gives the right 0.75, which is
    // -2.50 dB. Full balance silences the far channel.
    QTest::newRow("half right") << 50 << -6.02 << 0.0;
    QTest::newRow("full left") << -100 << 0.0 << -200.0;
    QTest::newRow("quarter left") << -25 << 0.0 << -2.50;
    QTest::newRow("full right") << 100 << -200.0 << 0.0;
}

void TestMediaPlayerLocal::balanceChangesChannels()
{
    QFETCH(int, balance);
    QFETCH(double, leftDb);
    QFETCH(double, rightDb);

    MediaPlayer player;
    player.settings()->setBalance(balance);
    // autoStart is left on, so this 3 s stereo tone starts playing by itself.
    player.setURL(m_media.wav("stereo.wav", 3.0, 2));
    // A meter after the balance filter: per-frame levels of each channel.
    MediaPlayerEngineAccess::setExtraAudioFilter(player, QStringLiteral("@meter:lavfi=[astats=metadata=1:reset=1]"));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);

    // The tone is a sine at half scale: -9.03 dBFS RMS on both channels.
    const double reference = 20 * std::log10(0.5 / std::sqrt(2.0));
    QVariantMap meter;
    QTRY_VERIFY_WITH_TIMEOUT(
        (meter = MediaPlayerEngineAccess::property(player, "af-metadata/meter").toMap()).size() > 0, kOpenTimeout);
    // After the first metadata appears, the test waits another 300 ms and reads the meter anew;
    // only that later reading is checked.
    QTest::qWait(300);
    meter = MediaPlayerEngineAccess::property(player, "af-metadata/meter").toMap();
    const double left = rmsLevel(meter, 1);
    const double right = rmsLevel(meter, 2);
    // An expected silence passes when the reading is below -90 dB, which the -200 used for "-inf"
    // meets. Any other expectation must lie within 0.5 dB of the reference plus its change.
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
    // The lambda runs on every poll, so the meter is read anew each time until both channels are
    // back within 0.5 dB of the reference.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QVariantMap m = MediaPlayerEngineAccess::property(player, "af-metadata/meter").toMap();
            return std::abs(rmsLevel(m, 1) - reference) < 0.5 && std::abs(rmsLevel(m, 2) - reference) < 0.5;
        }(),
        kOpenTimeout);
    player.controls()->stop();
}

void TestMediaPlayerLocal::playlistWithOptions()
{
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    auto list = std::make_shared<PlayerPlaylistObject>(
        QStringList{m_media.wav("track1.wav", 1.0), m_media.wav("track2.wav", 1.0)},
        QStringList{QStringLiteral("cdrom-device=/dev/sr7"), QStringLiteral("dvd-device=/dev/sr7")});
    player.setCurrentPlaylist(list);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    // Each "name=value" engine option of the playlist becomes an engine property, seen here once
    // Ready is reached.
    QCOMPARE(MediaPlayerEngineAccess::property(player, "cdrom-device").toString(), QStringLiteral("/dev/sr7"));
    QCOMPARE(MediaPlayerEngineAccess::property(player, "dvd-device").toString(), QStringLiteral("/dev/sr7"));
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // Each track plays; only the end of the list is the end of the media.
    QCOMPARE(log.play(),
        (QList<int>{wmppsTransitioning, wmppsReady, wmppsPlaying, wmppsTransitioning, wmppsPlaying, wmppsMediaEnded,
            wmppsStopped}));
    QCOMPARE(log.open().count(wmposMediaOpen), 2);
}

void TestMediaPlayerLocal::closeStopsAndForgets()
{
    MediaPlayer idle;
    PlayLog idleLog(&idle);
    // On a player with nothing loaded, close, stop and play emit nothing and create no engine.
    idle.close(); // nothing loaded: nothing happens
    idle.controls()->stop();
    idle.controls()->play();
    QVERIFY(idleLog.all().isEmpty());
    QVERIFY(!MediaPlayerEngineAccess::hasEngine(idle));

    MediaPlayer player;
    PlayLog log(&player);
    player.setURL(m_media.wav("close.wav", 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    log.clear();
    player.close();
    // close reports Stopped first and then the Undefined open state; 'p' tags a play state in the
    // log and 'o' an open state.
    QCOMPARE(log.all(), (QList<QPair<char, int>>{{'p', wmppsStopped}, {'o', wmposUndefined}}));
    QCOMPARE(player.URL(), QString());
    QCOMPARE(player.controls()->currentPositionString(), QString());
    // With nothing left to play, play adds no log entries and the state stays Stopped.
    player.controls()->play(); // nothing left to play
    QTest::qWait(300);
    QCOMPARE(player.playState(), int(wmppsStopped));
    QCOMPARE(log.all().size(), 2);
}

void TestMediaPlayerLocal::destroyedInsideHandler()
{
    // A handler that processes events and then destroys the player while
    // the player is still emitting.
    QPointer<MediaPlayer> player = new MediaPlayer;
    int calls = 0;
    connect(player.data(), &MediaPlayer::StatusChange, this, [&] {
        ++calls;
        QCoreApplication::processEvents();
        // The player is deleted only once Playing is seen, after events have been processed; by
        // then a nested call may already have deleted it, which is why the pointer is checked
        // first.
        if (player && player->playState() == wmppsPlaying)
            delete player.data();
    });
    // The open-state handler also re-enters the event loop, so signals nest inside setURL.
    connect(player.data(), &MediaPlayer::OpenStateChange, this, [] { QCoreApplication::processEvents(); });
    player->setURL(m_media.wav("gone.wav", 1.0));
    QTRY_VERIFY_WITH_TIMEOUT(player.isNull(), kOpenTimeout);
    QTest::qWait(200);
    // The handler ran at least twice, for Transitioning and Playing. The 200 ms wait lets any work
    // still queued after the deletion run before the test ends.
    QVERIFY(calls >= 2);
}

QTEST_MAIN(TestMediaPlayerLocal)
#include "tst_mediaplayer_local.moc"
