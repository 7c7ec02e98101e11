// Playing local media through the program: status line, clocks, time label
// and position slider as the real engine goes through its states; the
// transport buttons; seeking; balance as heard on each channel.
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "platform/Timer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/StateReporting.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kOpenTimeout = 15000;

// Where the player is, for failure messages.
QString position()
{
    return QStringLiteral("at %1 s").arg(State.PlayerControls->currentPosition());
}

QString wavFile(const QTemporaryDir &dir, const QString &name, double seconds, int channels = 1)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    spec.channels = channels;
    const QString path = dir.filePath(name);
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// The program and the WAV files it plays; its recorder has seen everything
// from the start on.
struct PlayingProgram {
    QTemporaryDir media;
    ProgramFixture fixture;
    MainWindow *w = nullptr;
    std::unique_ptr<StatusRecorder> rec;

    MainWindow *start()
    {
        w = fixture.start();
        rec = std::make_unique<StatusRecorder>(w);
        return w;
    }
    // A WAV of that length opened through the program, as the user's choice
    // does; false when it cannot be written.
    bool open(const QString &name, double seconds, int channels = 1)
    {
        const QString clip = wavFile(media, name, seconds, channels);
        if (clip.isEmpty())
            return false;
        OpenMedia(clip);
        return true;
    }
    // Started and playing a WAV of that length from its start.
    bool play(double seconds)
    {
        start();
        return open(QStringLiteral("clip.wav"), seconds) && rec->waitForPlayState(wmppsPlaying, kOpenTimeout);
    }
};

// Every caption the status line may show.
bool isKnownStatus(const QString &text)
{
    if (text.isEmpty())
        return true;
    static const QRegularExpression buffering(QStringLiteral("^ 正在缓冲 \\d+%  已下载 \\d+%$"));
    if (buffering.match(text).hasMatch())
        return true;
    for (int s = -1; s <= 22; ++s) {
        if (!OpenStateText(s).isNull() && text == QStringLiteral(" ") + OpenStateText(s))
            return true;
        if (!PlayStateText(s).isNull() && text == QStringLiteral(" ") + PlayStateText(s))
            return true;
    }
    return text == QStringLiteral(" ");
}

QString dump(const StatusRecorder &rec)
{
    QStringList lines;
    for (const StatusRecord &r : rec.records())
        lines << QStringLiteral("%1:%2 [%3] [%4] rt=%5 buf=%6 play=%7 max=%8 pos=%9 en=%10")
                     .arg(int(r.source))
                     .arg(r.state)
                     .arg(r.status, r.time)
                     .arg(r.realTimeInterval)
                     .arg(r.bufferingInterval)
                     .arg(r.playInterval)
                     .arg(r.sliderMaximum)
                     .arg(r.sliderValue)
                     .arg(r.sliderEnabled)
                     .arg(r.interleaved ? QStringLiteral("*") : QString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    void localFilePlaysToItsEnd();
    void playClockEmptiesStatusLineFiveSecondsAfterPlaying();
    void pausePlayStopButtons();
    void pressSeeksToTargetSecond_data();
    void pressSeeksToTargetSecond();
    void pressesAtBothEndsPlayOn();
    void balanceSliderPansChannels_data();
    void balanceSliderPansChannels();
};

void TestPlayback::localFilePlaysToItsEnd()
{
    PlayingProgram p;
    MainWindow *w = p.start();
    StatusRecorder &rec = *p.rec;
    w->标签_时间->setText(QStringLiteral("old"));

    QVERIFY(p.open(QStringLiteral("clip.wav"), 3.5));
    QVERIFY2(rec.waitForPlayState(wmppsStopped, kOpenTimeout + 10000), qPrintable(dump(rec)));
    const QString log = dump(rec);

    // The status line went through the opening texts, playing, and the end.
    const QStringList texts = rec.statusTexts();
    for (const QString &t : texts)
        QVERIFY2(isKnownStatus(t), qPrintable(t));
    const qsizetype opened = texts.indexOf(QStringLiteral(" 媒体已被打开"));
    const qsizetype playing = texts.indexOf(QStringLiteral(" 正在播放"));
    const qsizetype ended = texts.lastIndexOf(QStringLiteral(" 播放结束"));
    QVERIFY2(opened >= 0 && playing > opened && ended > playing, qPrintable(log));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));

    // Each state was answered with its own text (the last writer wins where
    // other notifications ran inside a handler).
    QVERIFY(!rec.of(StatusRecord::OpenState).isEmpty());
    for (const StatusRecord &r : rec.records()) {
        if (r.interleaved)
            continue;
        if (r.source == StatusRecord::OpenState)
            QVERIFY2(r.status == QStringLiteral(" ") + OpenStateText(r.state), qPrintable(log));
        else if (r.source == StatusRecord::PlayState)
            QVERIFY2(r.status == QStringLiteral(" ") + PlayStateText(r.state), qPrintable(log));
    }
    QList<int> openStates;
    for (const StatusRecord &r : rec.of(StatusRecord::OpenState))
        openStates << r.state;
    for (int s : {wmposPlaylistChanging, wmposMediaChanging, wmposMediaOpening, wmposMediaOpen})
        QVERIFY2(openStates.contains(s), qPrintable(log));

    // Preparing the new media emptied the time label.
    const auto transitioning = rec.firstPlayState(wmppsTransitioning);
    QVERIFY2(transitioning, qPrintable(log));
    QCOMPARE(transitioning->time, QString());
    QCOMPARE(transitioning->status, QStringLiteral(" 准备加载新的媒体"));

    // Playing: duration as slider range, real-time and play clocks on.
    const auto play = rec.firstPlayState(wmppsPlaying);
    QVERIFY2(play, qPrintable(log));
    QCOMPARE(play->status, QStringLiteral(" 正在播放"));
    QCOMPARE(play->sliderMaximum, 3);
    QVERIFY(play->sliderEnabled);
    QCOMPARE(play->realTimeInterval, 1000);
    QCOMPARE(play->playInterval, 5000);
    QCOMPARE(play->bufferingInterval, 0);
    QCOMPARE(State.DurationSeconds, 3);

    // The real-time clock moved the time label and the slider.
    const QVector<StatusRecord> ticks = rec.of(StatusRecord::RealTimeTick);
    QVERIFY2(ticks.size() >= 2, qPrintable(log));
    QStringList times;
    int lastPosition = -1;
    for (const StatusRecord &r : ticks) {
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(r.time).hasMatch(), qPrintable(r.time));
        if (!times.contains(r.time))
            times << r.time;
        QVERIFY(r.sliderValue >= lastPosition && r.sliderValue <= 3);
        lastPosition = r.sliderValue;
    }
    QVERIFY2(times.size() >= 2, qPrintable(log));
    QVERIFY(times.contains(QStringLiteral("00:01")));
    QVERIFY(lastPosition >= 1);

    // The end: clocks stopped, the player stopped.
    const auto end = rec.firstPlayState(wmppsMediaEnded);
    QVERIFY2(end, qPrintable(log));
    QCOMPARE(end->status, QStringLiteral(" 播放结束"));
    QCOMPARE(end->realTimeInterval, 0);
    QCOMPARE(end->bufferingInterval, 0);
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));
    QVERIFY(!w->实时时钟->isActive());
    QVERIFY(!w->缓冲时钟->isActive());
    // Nothing ticks any more: the time label keeps its last text.
    const QString lastTime = w->标签_时间->text();
    QTest::qWait(1300);
    QCOMPARE(w->标签_时间->text(), lastTime);
    QCOMPARE(rec.of(StatusRecord::RealTimeTick).size(), ticks.size());
}

void TestPlayback::playClockEmptiesStatusLineFiveSecondsAfterPlaying()
{
    PlayingProgram p;
    QVERIFY(p.play(12));
    MainWindow *w = p.w;
    StatusRecorder &rec = *p.rec;
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    QVERIFY(w->播放时钟->isActive());
    QCOMPARE(w->播放时钟->interval(), 5000);
    // Still there well before the five seconds are up.
    QTest::qWait(3000);
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    QTRY_VERIFY_WITH_TIMEOUT(!rec.of(StatusRecord::PlayTick).isEmpty(), 5000);
    QCOMPARE(w->标签_状态->text(), QString());
    QVERIFY(!w->播放时钟->isActive());
    QCOMPARE(rec.of(StatusRecord::PlayTick).constFirst().status, QString());
    // Still playing, and the real-time clock still runs.
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
    QVERIFY(w->实时时钟->isActive());
    ClickStop();
}

void TestPlayback::pausePlayStopButtons()
{
    PlayingProgram p;
    QVERIFY(p.play(30));
    MainWindow *w = p.w;
    StatusRecorder &rec = *p.rec;
    QTRY_VERIFY2_WITH_TIMEOUT(w->进度滑块条->value() >= 1, qPrintable(QString::number(w->进度滑块条->value())), 5000);

    // Pause: the player pauses and the real-time clock stops; the play clock
    // still runs and empties the paused notice when it fires.
    rec.clear();
    QTest::mouseClick(w->按钮_暂停, Qt::LeftButton);
    QCOMPARE(w->播放器->playState(), int(wmppsPaused));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放暂停"));
    QVERIFY(!w->实时时钟->isActive());
    QVERIFY(w->播放时钟->isActive());
    const QString pausedTime = w->标签_时间->text();
    QTRY_COMPARE_WITH_TIMEOUT(w->标签_状态->text(), QString(), 6000);
    QCOMPARE(w->播放器->playState(), int(wmppsPaused));
    QCOMPARE(w->标签_时间->text(), pausedTime);

    // Play resumes: the playing steps run again.
    rec.clear();
    QTest::mouseClick(w->按钮_播放, Qt::LeftButton);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    QVERIFY(w->实时时钟->isActive());
    QVERIFY(w->播放时钟->isActive());
    QVERIFY(State.CurrentMedia);
    QTRY_VERIFY_WITH_TIMEOUT(w->标签_时间->text() != pausedTime, 4000);

    // Stop: clock off, slider at 0, the player stopped; its notification ran
    // inside the click.
    rec.clear();
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));
    QCOMPARE(w->进度滑块条->value(), 0);
    QVERIFY(!w->实时时钟->isActive());
    QVERIFY(rec.sawPlayState(wmppsStopped));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));
    const QString stoppedTime = w->标签_时间->text();
    QTest::qWait(1500);
    QCOMPARE(w->进度滑块条->value(), 0);
    QCOMPARE(w->标签_时间->text(), stoppedTime);

    // Play after stop opens the same media again from its start.
    QTest::mouseClick(w->按钮_播放, Qt::LeftButton);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    QVERIFY(State.PlayerControls->currentPosition() < 3);
    ClickStop();
}

void TestPlayback::pressSeeksToTargetSecond_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("leftHalf");
    QTest::newRow("right half, 40 s") << 40 << false;
    QTest::newRow("left half, 12 s") << 12 << true;
}

void TestPlayback::pressSeeksToTargetSecond()
{
    QFETCH(int, target);
    QFETCH(bool, leftHalf);
    PlayingProgram p;
    QVERIFY(p.play(60));
    MainWindow *w = p.w;
    StatusRecorder &rec = *p.rec;
    QSlider *slider = w->进度滑块条;
    QCOMPARE(slider->maximum(), 60);

    // The point of the slider (as the layout made it) that seeks to target.
    const int width = slider->width();
    const int half = width / 2;
    int x = -1;
    for (int px = leftHalf ? 0 : half; px < (leftHalf ? half : width); ++px) {
        if (int(60.0 * px / (width - 15)) - (px < half ? 5 : 0) == target) {
            x = px;
            break;
        }
    }
    QVERIFY2(x >= 0, qPrintable(QString::number(width)));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    QCOMPARE(slider->value(), target);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));

    // The engine lands on that second and plays on from there.
    QTRY_VERIFY2_WITH_TIMEOUT(State.PlayerControls->currentPosition() >= target, qPrintable(position()), 5000);
    QVERIFY(State.PlayerControls->currentPosition() < target + 2);
    const qsizetype ticksBefore = rec.of(StatusRecord::RealTimeTick).size();
    QTRY_VERIFY_WITH_TIMEOUT(rec.of(StatusRecord::RealTimeTick).size() > ticksBefore, 3000);
    const StatusRecord tick = rec.of(StatusRecord::RealTimeTick).constLast();
    QVERIFY2(
        tick.sliderValue >= target && tick.sliderValue <= target + 2, qPrintable(QString::number(tick.sliderValue)));
    QVERIFY(tick.time.startsWith(QStringLiteral("00:%1").arg(target / 10)));
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
    ClickStop();
}

void TestPlayback::pressesAtBothEndsPlayOn()
{
    PlayingProgram p;
    QVERIFY(p.play(60));
    MainWindow *w = p.w;
    StatusRecorder &rec = *p.rec;
    QSlider *slider = w->进度滑块条;

    // Forward first, so that the press at the left end has somewhere to go back from.
    State.PlayerControls->setCurrentPosition(20);
    QTRY_VERIFY2_WITH_TIMEOUT(State.PlayerControls->currentPosition() >= 20, qPrintable(position()), 5000);

    // x = 0 seeks to -5: the player goes to the start and plays on.
    clickSliderAt(slider, 0);
    QCOMPARE(slider->value(), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(State.PlayerControls->currentPosition() < 3, qPrintable(position()), 5000);
    QTest::qWait(1200);
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
    QVERIFY(State.PlayerControls->currentPosition() > 0.5);
    QVERIFY(!rec.sawPlayState(wmppsStopped));

    // Within the last 15 pixels: past the end, so the media ends normally.
    clickSliderAt(slider, slider->width() - 5);
    QCOMPARE(slider->value(), 60);
    QVERIFY(rec.waitForPlayState(wmppsStopped, 10000));
    QVERIFY2(rec.sawPlayState(wmppsMediaEnded), qPrintable(dump(rec)));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));

    // The program goes on: the next file plays.
    rec.clear();
    QVERIFY(p.open(QStringLiteral("next.wav"), 2));
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    QCOMPARE(w->进度滑块条->maximum(), 2);
    QVERIFY(rec.waitForPlayState(wmppsStopped, 10000));
}

void TestPlayback::balanceSliderPansChannels_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("leftDb");  // change of the left channel against the centre
    QTest::addColumn<double>("rightDb"); // of the right one; -200: silent
    QTest::newRow("0 (full left)") << 0 << 0.0 << -200.0;
    QTest::newRow("5") << 5 << 0.0 << -6.02;
    QTest::newRow("10 (centre)") << 10 << 0.0 << 0.0;
    QTest::newRow("15") << 15 << -6.02 << 0.0;
    QTest::newRow("20 (full right)") << 20 << -200.0 << 0.0;
}

void TestPlayback::balanceSliderPansChannels()
{
    QFETCH(int, position);
    QFETCH(double, leftDb);
    QFETCH(double, rightDb);
    PlayingProgram p;
    MainWindow *w = p.start();
    // A level meter after the player's own balance filter.
    MediaPlayerEngineAccess::setExtraAudioFilter(
        *w->播放器, QStringLiteral("@meter:lavfi=[astats=metadata=1:reset=1]"));
    QVERIFY(p.open(QStringLiteral("stereo.wav"), 6, 2));
    QVERIFY(p.rec->waitForPlayState(wmppsPlaying, kOpenTimeout));

    w->滑块条_声道->setValue(position);
    QCOMPARE(State.PlayerSettings->balance(), (position - 10) * 10);

    auto level = [&](int channel) {
        const QVariantMap meter = MediaPlayerEngineAccess::property(*w->播放器, "af-metadata/meter").toMap();
        const QString text = meter.value(QStringLiteral("lavfi.astats.%1.RMS_level").arg(channel)).toString();
        if (text == QLatin1String("-inf"))
            return -200.0;
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? v : std::nan("");
    };
    // A sine at half scale: -9.03 dBFS RMS at the centre.
    const double reference = 20 * std::log10(0.5 / std::sqrt(2.0));
    auto near = [&](double measured, double change) {
        return change <= -200 ? measured < -90 : std::abs(measured - (reference + change)) < 0.5;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(near(level(1), leftDb) && near(level(2), rightDb),
        qPrintable(QStringLiteral("left %1 dB, right %2 dB").arg(level(1)).arg(level(2))), 5000);
    ClickStop();
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
