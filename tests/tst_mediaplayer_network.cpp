// The player component over the real engine against an HTTP server inside
// the test: media that cannot open (from disk or from the server), streams
// at full speed, slower than their sound, cut or stalled, and a program's
// whole use of the player without one read that waits for the engine.
#include "MediaFixtures.h"
#include "MediaFolder.h"
#include "PlayLog.h"
#include "TestHttpServer.h"
#include "ThrottledWav.h"
#include "platform/player/MediaPlayer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "platform/player/MpvLibrary.h"

#include <QTest>
#include <memory>

namespace {

constexpr int kOpenTimeout = 15000;
constexpr int kEndTimeout = 20000;

} // namespace

class TestMediaPlayerNetwork : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test, so a broken media folder or a server that failed to listen fails
    // here instead of surfacing as unrelated failures in every test.
    void initTestCase();

    void mediaThatCannotOpen_data();
    void mediaThatCannotOpen();
    void httpFullSpeedPlays();
    void throttledServerBuffers();
    void cutConnectionDoesNotEndAsPlayed();
    void stalledServerCanBeStoppedAndLeft();
    void neverWaitsOnTheEngine();

private:
    // Shared by all tests for the whole run, so paths registered on the server stay served later;
    // each test therefore uses its own path names.
    MediaFolder m_media;
    TestHttpServer m_server;
};

void TestMediaPlayerNetwork::initTestCase()
{
    QVERIFY(m_media.isValid());
    QVERIFY(m_server.start());
}

// Each row names one way media can fail to open; the kind string picks a branch in
// mediaThatCannotOpen, and any kind not matched there falls through to the refused-connection
// case.
void TestMediaPlayerNetwork::mediaThatCannotOpen_data()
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

void TestMediaPlayerNetwork::mediaThatCannotOpen()
{
    QFETCH(QString, kind);
    QString url;
    // A path inside the folder that is never written, so the file does not exist.
    if (kind == QLatin1String("missing")) {
        url = m_media.path("does-not-exist.wav");
    } else if (kind == QLatin1String("text")) {
        url = m_media.path("text.wav");
        // The 17-byte line repeated 200 times gives a 3400-byte file with a .wav name but no sound
        // header.
        MediaFixtures::writeBytes(url, QByteArray("no sound in here\n").repeated(200));
    } else if (kind == QLatin1String("empty")) {
        url = m_media.path("empty.wav");
        MediaFixtures::writeBytes(url, QByteArray());
    } else if (kind == QLatin1String("truncated")) {
        url = m_media.path("truncated.wav");
        // Only the first 20 bytes of a valid default wav are kept, so the file begins like a WAV
        // but ends inside its header.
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
        // A port from closedPort() on the loopback address, so the connection is refused rather
        // than answered with an error status.
        url = QStringLiteral("http://127.0.0.1:%1/x.wav").arg(TestHttpServer::closedPort());
    }

    MediaPlayer player;
    // With autostart off, setURL only opens, and the play() below is the one request to play.
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    player.setURL(url);
    player.controls()->play(); // asked to play at once, as the program does
    // The failure has to settle at wmposPlaylistOpenNoMedia with the play state back at ready;
    // QTRY keeps processing events and retrying until then or until kOpenTimeout.
    QTRY_COMPARE_WITH_TIMEOUT(player.openState(), int(wmposPlaylistOpenNoMedia), kOpenTimeout);
    QCOMPARE(player.playState(), int(wmppsReady));
    // A further 300 ms lets any late playing, media-ended or media-open report reach the log
    // before the three checks below.
    QTest::qWait(300);
    QVERIFY(!log.play().contains(wmppsPlaying));
    QVERIFY(!log.play().contains(wmppsMediaEnded));
    QVERIFY(!log.open().contains(wmposMediaOpen));
    // Nothing was opened, so the duration and position strings are empty rather than zero or left
    // from earlier media.
    QCOMPARE(player.currentMedia()->getItemInfo(QStringLiteral("Duration")), QString());
    QCOMPARE(player.controls()->currentPositionString(), QString());

    // The player goes on working: the next media plays.
    player.setURL(m_media.wav("after.wav", 1.0));
    // The same player object that just failed opens new media, so the failure leaves no state that
    // blocks the next open.
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    // Stopped so the engine stops playing before the player is destroyed at the end of the test.
    player.controls()->stop();
}

void TestMediaPlayerNetwork::httpFullSpeedPlays()
{
    MediaFixtures::WavSpec spec;
    spec.seconds = 1.0;
    // The server sends the 1-second clip at full speed.
    m_server.serve(QStringLiteral("/full.wav"), MediaFixtures::wav(spec), "audio/wav");
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog log(&player);
    player.setURL(m_server.url(QStringLiteral("/full.wav")));
    // The media object is taken before play, so the duration check below shows it reflects the
    // media opened afterwards.
    auto media = player.currentMedia();
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    // log.open() holds every open state reported since PlayLog attached, so this checks the whole
    // sequence in order, with none skipped or repeated.
    QCOMPARE(log.open(),
        (QList<int>{wmposPlaylistChanging, wmposMediaChanging, wmposMediaLocating, wmposMediaConnecting,
            wmposMediaLoading, wmposMediaOpening, wmposMediaOpen}));
    // The 1.0-second spec gives a duration of "1".
    QCOMPARE(media->getItemInfo(QStringLiteral("Duration")), QStringLiteral("1"));
    // At full speed the server delivers the whole file, so download progress reaches exactly 100.
    QTRY_COMPARE_WITH_TIMEOUT(player.network()->downloadProgress(), 100, kOpenTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    // Media ended comes before stopped: the mark of a natural end, which
    // cutConnectionDoesNotEndAsPlayed checks is absent when the stream breaks.
    QCOMPARE(log.play(), (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
    // At least one request, so extra requests from the engine do not fail the test.
    QVERIFY(m_server.requestCount(QStringLiteral("/full.wav")) >= 1);
}

void TestMediaPlayerNetwork::throttledServerBuffers()
{
    // The stream comes slower than its sound: the engine starts, runs dry
    // and buffers.
    const QString url = serveThrottledWav(m_server, QStringLiteral("/slow.wav"));
    MediaPlayer player;
    PlayLog log(&player);
    // Kept so the lambda can read progress without fetching the network object on each status
    // change.
    auto network = player.network();
    QList<int> buffering;
    QList<int> downloaded;
    // Samples both progress values at every status change made while buffering, so the check
    // covers the values as the engine reported them, not just at the end.
    connect(&player, &MediaPlayer::StatusChange, this, [&] {
        if (player.playState() == wmppsBuffering) {
            buffering << network->bufferingProgress();
            downloaded << network->downloadProgress();
        }
    });
    player.setURL(url);
    QTRY_VERIFY_WITH_TIMEOUT(log.play().contains(wmppsBuffering), kEndTimeout);
    // The sampling lambda ran at least once while buffering, so the range checks below are not
    // vacuous.
    QVERIFY(!buffering.isEmpty());
    for (int b : std::as_const(buffering))
        QVERIFY(b >= 0 && b <= 100);
    for (int dl : std::as_const(downloaded))
        QVERIFY2(dl > 0 && dl < 100, qPrintable(QString::number(dl)));
    // Buffering follows playing, and playing follows buffering.
    const qsizetype at = log.play().indexOf(wmppsBuffering);
    // at > 0 makes sure an entry precedes it; the first buffering comes straight after playing, so
    // the engine started and then ran dry.
    QVERIFY(at > 0 && log.play().at(at - 1) == wmppsPlaying);
    // A playing entry later than the first buffering shows playback resumed once the buffer
    // refilled.
    QTRY_VERIFY_WITH_TIMEOUT(log.play().lastIndexOf(wmppsPlaying) > at, kEndTimeout);
    player.controls()->stop();
    // Compared at once, without QTRY: stop takes effect synchronously even mid-stream.
    QCOMPARE(player.playState(), int(wmppsStopped));
}

void TestMediaPlayerNetwork::cutConnectionDoesNotEndAsPlayed()
{
    MediaFixtures::WavSpec spec;
    spec.seconds = 2.5;
    const QByteArray body = MediaFixtures::wav(spec);
    // serveCut sends only 2/5 of the body; multiplication comes first, so a 100000-byte body is
    // cut at 40000 bytes, roughly the first second of the 2.5-second clip.
    m_server.serveCut(QStringLiteral("/cut.wav"), body, body.size() * 2 / 5);
    // A whole default clip on a second path shows the same player still reaches a natural end
    // afterwards.
    m_server.serve(QStringLiteral("/whole.wav"), MediaFixtures::wav({}), "audio/wav");

    MediaPlayer player;
    PlayLog log(&player);
    player.setURL(m_server.url(QStringLiteral("/cut.wav")));
    QTRY_VERIFY_WITH_TIMEOUT(log.play().contains(wmppsPlaying), kOpenTimeout);
    // The broken stream ends in stopped; the extra 300 ms lets any late media-ended report reach
    // the log.
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QTest::qWait(300);
    // A stream that breaks off stops without media ended, which a program could take for a track
    // that finished.
    QVERIFY(!log.play().contains(wmppsMediaEnded));
    QCOMPARE(player.playState(), int(wmppsStopped));

    // Cleared so the exact comparison below sees only the second media's play states.
    log.clear();
    player.setURL(m_server.url(QStringLiteral("/whole.wav")));
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    QCOMPARE(log.play(), (QList<int>{wmppsTransitioning, wmppsPlaying, wmppsMediaEnded, wmppsStopped}));
}

void TestMediaPlayerNetwork::stalledServerCanBeStoppedAndLeft()
{
    // A path whose request is counted but that never yields media: the player stays in
    // transitioning below.
    m_server.serveStalled(QStringLiteral("/stall.wav"));
    // Held on the heap so the test can destroy the player at a chosen moment with reset().
    auto player = std::make_unique<MediaPlayer>();
    PlayLog log(player.get());
    player->setURL(m_server.url(QStringLiteral("/stall.wav")));
    // Waits until the request has reached the server, then gives the engine 500 ms more before the
    // state is checked.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/stall.wav")) >= 1, kOpenTimeout);
    QTest::qWait(500);
    // Still transitioning: the player neither failed nor started while the server is silent.
    QCOMPARE(player->playState(), int(wmppsTransitioning));
    // Stop takes effect at once, even while the engine is still waiting on the connection.
    player->controls()->stop();
    QCOMPARE(player->playState(), int(wmppsStopped));

    // A local file then plays on the same player, so the stalled open left nothing that blocks it.
    player->setURL(m_media.wav("unstalled.wav", 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(wmppsPlaying), kOpenTimeout);
    // Neither the stalled open nor the switch away from it reported media ended.
    QVERIFY(!log.play().contains(wmppsMediaEnded));

    // Destroying a player that waits on a silent server returns.
    player->setURL(m_server.url(QStringLiteral("/stall.wav")));
    // A second request (count of at least 2) shows the player is again waiting on the silent
    // server when it is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/stall.wav")) >= 2, kOpenTimeout);
    // Destruction has to return while the connection is still open; the server drops its
    // connections only afterwards, so it is not the server that ends the wait.
    player.reset();
    m_server.dropConnections();
}

// Counts the engine's synchronous property reads, each of which waits for the
// engine's core thread (busy for up to a good part of a second while it opens
// outputs or drops a connection).
class SyncReadCounter {
public:
    // Replaces get_property in the function table from MpvForTests with a lambda that counts the
    // call, records the property name and forwards to the saved original. With no table, nothing
    // is replaced and valid() is false.
    SyncReadCounter() : m_api(MpvForTests())
    {
        if (!m_api)
            return;
        s_original = m_api->get_property;
        s_count = 0;
        s_names.clear();
        // A lambda without captures converts to a plain function pointer, which the table entry
        // needs; that is why the count, names and original are static members and not captured.
        m_api->get_property = [](mpv_handle *ctx, const char *name, mpv_format format, void *data) {
            ++s_count;
            s_names << QString::fromUtf8(name);
            return s_original(ctx, name, format, data);
        };
    }
    // Puts the original pointer back so later reads reach the engine unrecorded; the statics are
    // shared, so only one counter should exist at a time.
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
    // decltype of libmpv's mpv_get_property gives the exact function pointer type of the table
    // entry, so the saved original and the lambda both fit it.
    static inline decltype(&::mpv_get_property) s_original = nullptr;
    static inline int s_count = 0;
    static inline QStringList s_names;
};
void TestMediaPlayerNetwork::neverWaitsOnTheEngine()
{
    // Everything the program asks of the player, on a local file and a
    // network stream, without one read that waits for the engine.
    MediaFixtures::WavSpec spec;
    spec.seconds = 1.0;
    m_server.serve(QStringLiteral("/nowait.wav"), MediaFixtures::wav(spec), "audio/wav");
    const QString local = m_media.wav("nowait.wav", 2.0);
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    player.setURL(local); // makes the engine (and loads its library)
    // Made after setURL, because the engine and its function table exist only from there; made
    // earlier, valid() would fail.
    SyncReadCounter reads;
    QVERIFY(reads.valid());
    // The getters a program polls for its display; each is called at several stages below, and
    // none of them may reach get_property.
    const auto readEverything = [&] {
        player.controls()->currentPosition();
        player.controls()->currentPositionString();
        player.network()->bufferingProgress();
        player.network()->downloadProgress();
        player.currentMedia()->getItemInfo(QStringLiteral("Duration"));
    };

    // Reads while ready, before any play.
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsReady), kOpenTimeout);
    readEverything();
    player.controls()->play();
    QTest::qWait(200);
    readEverything();
    // Seeks to 1.5 s of the 2-second local file and pauses, so the next reads happen right after a
    // seek and while paused.
    player.controls()->setCurrentPosition(1.5);
    player.controls()->pause();
    readEverything();
    player.settings()->setVolume(70);
    player.settings()->setBalance(30);
    player.setStretchToFit(false);
    // Plays out the remaining half second after the volume, balance and stretch settings, so the
    // local part ends in stopped.
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);

    // The same reads over the network stream, both while it plays and after it has ended.
    player.setURL(m_server.url(QStringLiteral("/nowait.wav")));
    player.controls()->play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsPlaying), kOpenTimeout);
    readEverything();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), int(wmppsStopped), kEndTimeout);
    readEverything();
    // Any synchronous read fails the test, and its message lists the property names read in call
    // order.
    QVERIFY2(reads.count() == 0, qPrintable(QStringLiteral("read synchronously: ") + reads.names()));
}

QTEST_MAIN(TestMediaPlayerNetwork)
#include "tst_mediaplayer_network.moc"
