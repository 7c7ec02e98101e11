// Network media through the program, against an HTTP server inside the
// test: the buffering read-out, a cut or refused connection, and media that
// reports no duration.
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "ThrottledWav.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/StateReporting.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kOpenTimeout = 15000;
constexpr int kEndTimeout = 30000;

const QRegularExpression kBufferingCaption(QStringLiteral("^ 正在缓冲 (\\d+)%  已下载 (\\d+)%$"));

QByteArray tone(double seconds)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::wav(spec);
}

} // namespace

class TestNetworkPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void throttledStreamShowsBufferingProgress();
    void brokenConnectionEndsAndProgramGoesOn_data();
    void brokenConnectionEndsAndProgramGoesOn();
    void mediaWithoutDurationDisablesSlider();

private:
    TestHttpServer m_server;
    QTemporaryDir m_media;
};

void TestNetworkPlayback::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_media.isValid());
}

void TestNetworkPlayback::throttledStreamShowsBufferingProgress()
{
    // The stream comes slower than its sound: the engine starts, runs dry
    // and buffers.
    const QString url = serveThrottledWav(m_server, QStringLiteral("/slow.wav"));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    OpenMedia(url);
    QCOMPARE(w->播放器->URL(), url);
    QVERIFY(rec.waitForPlayState(wmppsBuffering, kEndTimeout));

    // Buffering starts the buffering clock; its state text ends in a blank.
    const auto buffering = rec.firstPlayState(wmppsBuffering);
    QCOMPARE(buffering->bufferingInterval, 600);
    if (!buffering->interleaved)
        QCOMPARE(buffering->status, QStringLiteral(" 正在缓冲 "));

    // The clock's ticks show the progress figures.
    QTRY_VERIFY_WITH_TIMEOUT(!rec.of(StatusRecord::BufferingTick).isEmpty(), 5000);
    const StatusRecord tick = rec.of(StatusRecord::BufferingTick).constFirst();
    const QRegularExpressionMatch m = kBufferingCaption.match(tick.status);
    QVERIFY2(m.hasMatch(), qPrintable(tick.status));
    QVERIFY(m.captured(1).toInt() >= 0 && m.captured(1).toInt() <= 100);
    QVERIFY(m.captured(2).toInt() > 0 && m.captured(2).toInt() < 100);
    QVERIFY(State.PlayerNetwork);

    // Playing again stops the buffering clock.
    auto playingAfterBuffering = [&] {
        bool buffered = false;
        for (const StatusRecord &r : rec.records()) {
            if (r.source != StatusRecord::PlayState)
                continue;
            if (r.state == wmppsBuffering)
                buffered = true;
            else if (buffered && r.state == wmppsPlaying)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(playingAfterBuffering(), kEndTimeout);
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
    QVERIFY(!w->缓冲时钟->isActive());
    QVERIFY(w->实时时钟->isActive());
    ClickStop();
    QVERIFY(!w->缓冲时钟->isActive());
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));
}

void TestNetworkPlayback::brokenConnectionEndsAndProgramGoesOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("connection cut") << QStringLiteral("cut");
    QTest::newRow("connection refused") << QStringLiteral("refused");
    QTest::newRow("not found (404)") << QStringLiteral("404");
}

void TestNetworkPlayback::brokenConnectionEndsAndProgramGoesOn()
{
    QFETCH(QString, kind);
    QString url;
    if (kind == QLatin1String("cut")) {
        const QByteArray body = tone(3);
        m_server.serveCut(QStringLiteral("/cut.wav"), body, body.size() * 2 / 5);
        url = m_server.url(QStringLiteral("/cut.wav"));
    } else if (kind == QLatin1String("refused")) {
        url = QStringLiteral("http://127.0.0.1:%1/x.wav").arg(TestHttpServer::closedPort());
    } else {
        m_server.serveStatus(QStringLiteral("/gone.wav"), 404);
        url = m_server.url(QStringLiteral("/gone.wav"));
    }
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    OpenMedia(url);

    // It comes to rest in a state that is neither playing nor ended.
    const auto atRest = [&] {
        const int s = w->播放器->playState();
        return s == wmppsStopped || s == wmppsReady;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(atRest(), qPrintable(QString::number(w->播放器->playState())), kEndTimeout);
    QTest::qWait(500);
    const int rest = w->播放器->playState();
    QVERIFY(rest == wmppsStopped || rest == wmppsReady);
    QVERIFY(!rec.sawPlayState(wmppsMediaEnded));
    QVERIFY(!w->实时时钟->isActive());
    QVERIFY(!w->缓冲时钟->isActive());
    if (rest == wmppsStopped) {
        QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));
    } else {
        // The failed open reports Ready, and the status line says that
        // the media could not be opened.
        QVERIFY(rec.firstPlayState(wmppsReady));
        QCOMPARE(w->标签_状态->text(), QStringLiteral(" 无法打开媒体文件"));
        QCOMPARE(w->进度滑块条->maximum(), 100);
        QCOMPARE(w->进度滑块条->value(), 0);
    }
    // The address was recorded before anything opened.
    QCOMPARE(w->播放器->URL(), url);

    // The program goes on: a next file plays.
    const QString next = m_media.filePath(QStringLiteral("next.wav"));
    MediaFixtures::WavSpec spec;
    spec.seconds = 2;
    QVERIFY(MediaFixtures::writeWav(next, spec));
    rec.clear();
    OpenMedia(next);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    QCOMPARE(w->进度滑块条->maximum(), 2);
    QVERIFY(rec.waitForPlayState(wmppsMediaEnded, kEndTimeout));
}

void TestNetworkPlayback::mediaWithoutDurationDisablesSlider()
{
    // A playlist handed to the player as a whole (as discs are) leaves the
    // program's current media empty: no duration is known to the program.
    const QString clip = m_media.filePath(QStringLiteral("list.wav"));
    MediaFixtures::WavSpec spec;
    spec.seconds = 8;
    QVERIFY(MediaFixtures::writeWav(clip, spec));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    w->进度滑块条->setValue(40);
    State.CurrentMedia.reset();
    w->播放器->setCurrentPlaylist(std::make_shared<PlayerPlaylistObject>(QStringList{clip}));
    State.PlayerControls->play();
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));

    const auto play = rec.firstPlayState(wmppsPlaying);
    QCOMPARE(State.DurationSeconds, 0);
    QCOMPARE(play->sliderMaximum, 10);
    QCOMPARE(play->sliderValue, 0);
    QVERIFY(!play->sliderEnabled);
    QCOMPARE(play->status, QStringLiteral(" 正在播放"));

    // The time label moves; the slider stays where it was put.
    QTRY_VERIFY_WITH_TIMEOUT(rec.of(StatusRecord::RealTimeTick).size() >= 3, 6000);
    QStringList times;
    for (const StatusRecord &r : rec.of(StatusRecord::RealTimeTick)) {
        if (!times.contains(r.time))
            times << r.time;
        QCOMPARE(r.sliderValue, 0);
        QCOMPARE(r.sliderMaximum, 10);
        QVERIFY(!r.sliderEnabled);
    }
    QVERIFY(times.size() >= 2);
    // And the status line empties five seconds after playing began.
    QTRY_VERIFY_WITH_TIMEOUT(!rec.of(StatusRecord::PlayTick).isEmpty(), 6000);
    QCOMPARE(w->标签_状态->text(), QString());
    ClickStop();
}

QTEST_MAIN(TestNetworkPlayback)
#include "tst_networkplayback.moc"
