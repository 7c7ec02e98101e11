// The controls of the picture and the sound under the user's hand, on media
// the test makes with FFmpeg: chapters in the DVD menu and the video menu,
// the channel choice measured in the audio the engine writes out, speed,
// the A-B loop, screenshots, mute, and the video area's context menu. None
// of them raises a play-state notification.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>
#include <cmath>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "app/KeyControls.h"
#include "app/VideoMenu.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "playback/Chapters.h"
#include "playback/OpenMedia.h"
#include "playback/Screenshot.h"
#include "playback/Speed.h"
#include "shell/ProgramState.h"
#include "status/Seeking.h"
#include "ui/MainWindow.h"

namespace {

// Starts ffmpeg with errors-only logging and "-y" put before the caller's arguments, so an
// existing output file is overwritten rather than prompting. The result is true only if the
// process finishes within 120 s, exits normally and returns code 0. A missing binary, a timeout or
// a crash all give false, and the caller's QVERIFY then fails the setup.
bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A video of the given length with chapters from an ffmetadata file.
bool writeChapteredVideo(const QString &path, const QString &metadata, int seconds)
{
    // Input 0 is the generated test pattern, 160x120 at 25 fps for the given number of seconds.
    // Input 1 is the ffmetadata file. "-map_metadata 1" and "-map_chapters 1" take the metadata
    // and chapters from input index 1 rather than from the pattern, which has none.
    return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
        "-i", metadata, "-map_metadata", "1", "-map_chapters", "1", "-c:v", "mpeg4", "-q:v", "5", path});
}

// Builds an ffmetadata text with one [CHAPTER] block per entry, in milliseconds because TIMEBASE
// is 1/1000. Each END is the start plus chapterMs. For example, starts 0, 3000 and 6000 with
// chapterMs 3000 give the spans 0–3000, 3000–6000 and 6000–9000. The chapters are written in list
// order, so callers pass them sorted by start.
bool writeChapters(const QString &path, const QList<std::pair<QString, int>> &chapters, int chapterMs)
{
    QByteArray text = ";FFMETADATA1\n";
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        text += "[CHAPTER]\nTIMEBASE=1/1000\n";
        text += "START=" + QByteArray::number(chapters[i].second) + "\n";
        text += "END=" + QByteArray::number(chapters[i].second + chapterMs) + "\n";
        // An empty title writes no title line at all, so the chapter reaches the player untitled
        // and its caption must fall back to a numbered name.
        if (!chapters[i].first.isEmpty())
            text += "title=" + chapters[i].first.toUtf8() + "\n";
    }
    return MediaFixtures::writeBytes(path, text);
}

// The power of one frequency in a run of samples (Goertzel).
double powerAt(const QVector<double> &samples, double frequency, double rate)
{
    // w is the target frequency in radians per sample, and c = 2·cos(w) is the Goertzel
    // coefficient. For 440 Hz at 48 kHz, w is about 0.0576.
    const double w = 2 * M_PI * frequency / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double x : samples) {
        // Second-order recurrence s0 = x + c·s1 − s2. Only the last two states are kept, so the
        // cost is one multiply-add per sample.
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude of the bin, which grows with the square of both amplitude and sample
    // count. A tone of amplitude 1/8 over 24000 samples gives roughly (0.125·24000/2)² ≈ 2.25e6,
    // the figure the threshold in toneOf relies on.
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Rate the engine is told to write PCM at, and the rate the analysis assumes. The two must agree,
// or every frequency and every time offset below is scaled wrongly.
constexpr int kPcmRate = 48000;

// One channel (0 left, 1 right) of raw 16-bit stereo, from second `from`
// for `seconds`.
QVector<double> channelOf(const QByteArray &pcm, int channel, double from, double seconds)
{
    QVector<double> out;
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    // Interleaved s16 stereo takes 4 bytes per frame, so a trailing partial frame is dropped by
    // the integer division.
    const qsizetype frames = pcm.size() / 4;
    const qsizetype first = qsizetype(from * kPcmRate);
    // The window is clamped to the frames present. If `from` lies past the end, the loop does not
    // run, the result is empty, and toneOf reports "silent".
    const qsizetype last = std::min(frames, first + qsizetype(seconds * kPcmRate));
    // Frame i holds left at 2i and right at 2i+1. Dividing by 32768 maps samples into −1..1. With
    // from 1.0 and seconds 0.5, frames 48000 up to 72000 are taken, which is 24000 samples.
    for (qsizetype i = first; i < last; ++i)
        out << s[i * 2 + channel] / 32768.0;
    return out;
}

// "440", "880", "silent" or "both" for one channel of the written audio.
QString toneOf(const QVector<double> &samples)
{
    const double low = powerAt(samples, 440, kPcmRate);
    const double high = powerAt(samples, 880, kPcmRate);
    // The generator's tone (1/8 of full scale) over 0.5 s at full volume
    // gives a power of about 2e6; the other tone leaks nothing near it.
    const double floor = 1e5;
    // "silent" needs both bins under the floor. If one bin passes the floor but neither beats the
    // other by 100 times, the result falls through to "both".
    if (low < floor && high < floor)
        return QStringLiteral("silent");
    if (low > 100 * high)
        return QStringLiteral("440");
    if (high > 100 * low)
        return QStringLiteral("880");
    return QStringLiteral("both");
}

// Position in seconds, or 0 while State has no PlayerControls, so QTRY conditions can poll it
// before anything is open.
double position()
{
    return State.PlayerControls ? State.PlayerControls->currentPosition() : 0;
}

QWidget *topLevelNamed(const QString &name)
{
    // Only visible top-level widgets match, so a message box that was closed is not found again.
    // The first match is returned.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

QAction *childAction(QMenu *menu, const QString &name)
{
    // Searches only the menu's own actions, not its submenus. Returns nullptr when no action
    // carries the name.
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

// Each test starts its own program through start(), and cleanup() tears it down. The media files
// are made once in initTestCase() and shared by all tests.
class TestPlayControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void chapterCaptions_data();
    void chapterCaptions();
    void chaptersInTheMenus();
    void moreChaptersThanTheMenuHolds();
    void channelChoice_data();
    void channelChoice();
    void channelAndBalanceCombine();
    void speedByKeysAndAcrossMedia();
    void abLoopRepeatsTheClip();
    void screenshotsAreSavedAndNeverOverwritten();
    void screenshotFailuresAreReported();
    void muteKeepsTheVolumeSlider();
    void contextMenuFromTheStateNow();

private:
    MainWindow *start();
    // Opens the file and waits until it plays.
    bool play(MainWindow *w, const QString &path);

    // Holds every generated media file for the whole run; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_media;
    QString m_chapters, m_many, m_stereo, m_clip, m_other;
    // Recreated by each start() and stopped and released in cleanup().
    std::unique_ptr<ProgramFixture> m_fixture;
    // Watches the window of the current start(). It is released before the fixture stops.
    std::unique_ptr<StatusRecorder> m_rec;
};

void TestPlayControls::initTestCase()
{
    QVERIFY(m_media.isValid());
    const QString meta = m_media.filePath(QStringLiteral("chapters.txt"));
    // Three chapters at 0, 3 and 6 s, each 3 s long, on a 9 s video, so the last chapter ends
    // exactly at the end.
    QVERIFY(writeChapters(meta, {{"片头", 0}, {"正片", 3000}, {"片尾", 6000}}, 3000));
    m_chapters = m_media.filePath(QStringLiteral("chapters.mkv"));
    QVERIFY(writeChapteredVideo(m_chapters, meta, 9));

    // 25 chapters of 400 ms, every other one without a title.
    QList<std::pair<QString, int>> many;
    // Odd indexes get no title. So chapter 1 is "段1" at 0 ms, chapter 2 is untitled at 400 ms, and
    // chapter 25 is "段25" at 9600 ms, inside the 10 s video.
    for (int i = 0; i < 25; ++i)
        many.append({i % 2 ? QString() : QStringLiteral("段%1").arg(i + 1), i * 400});
    const QString manyMeta = m_media.filePath(QStringLiteral("many.txt"));
    QVERIFY(writeChapters(manyMeta, many, 400));
    m_many = m_media.filePath(QStringLiteral("many.mkv"));
    QVERIFY(writeChapteredVideo(m_many, manyMeta, 10));

    // 440 Hz on the left, 880 Hz on the right: the two tracks of a karaoke video.
    m_stereo = m_media.filePath(QStringLiteral("stereo.wav"));
    // Two mono sine inputs joined into one stereo WAV. Input 0 becomes the left channel and input
    // 1 the right, each 3 s long at 48 kHz.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-f", "lavfi", "-i",
        "sine=frequency=880:sample_rate=48000:duration=3", "-filter_complex",
        "[0:a][1:a]join=inputs=2:channel_layout=stereo", m_stereo}));

    MediaFixtures::Y4mSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 30;
    // The name holds ':' and '?', which the screenshot test expects to see replaced in the saved
    // file names.
    m_clip = m_media.filePath(QStringLiteral("片:名?.y4m"));
    QVERIFY(MediaFixtures::writeY4m(m_clip, spec));
    // The same spec with only the length changed gives a shorter clip of the same size.
    spec.seconds = 5;
    m_other = m_media.filePath(QStringLiteral("other.y4m"));
    QVERIFY(MediaFixtures::writeY4m(m_other, spec));
}

void TestPlayControls::cleanup()
{
    // The recorder is released first, while the window it was made with still exists, and only
    // then is the fixture stopped and released.
    m_rec.reset();
    if (m_fixture)
        m_fixture->stop();
    m_fixture.reset();
}

MainWindow *TestPlayControls::start()
{
    // A fresh fixture for each test. Key controls and the video menu are installed once the window
    // exists, and the recorder is made last, so it sees only what happens from here on.
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    InstallKeyControls();
    InstallVideoMenu();
    m_rec = std::make_unique<StatusRecorder>(w);
    return w;
}

bool TestPlayControls::play(MainWindow *w, const QString &path)
{
    // Clearing first means waitForPlayState only counts notifications of this open. The URL check
    // keeps media that was already playing from passing for the new file.
    m_rec->clear();
    OpenMedia(path);
    return m_rec->waitForPlayState(wmppsPlaying, 15000) && w->播放器->URL() == path;
}

void TestPlayControls::chapterCaptions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("caption");
    // Caption format: a two-digit 1-based number, then the title, two spaces and the start as
    // mm:ss, or as h:mm:ss from an hour on. For example, 65.4 s truncates to 01:05 and 3725 s
    // gives 1:02:05.
    QTest::newRow("first") << 0 << "片头" << 0.0 << "01 片头  00:00";
    QTest::newRow("untitled") << 1 << "" << 65.4 << "02 第2章  01:05";
    // A title of only spaces counts as no title and takes the fallback name built from index + 1.
    QTest::newRow("blank title") << 9 << "  " << 3.0 << "10 第10章  00:03";
    QTest::newRow("past an hour") << 11 << "尾声" << 3725.0 << "12 尾声  1:02:05";
}

void TestPlayControls::chapterCaptions()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(double, start);
    QFETCH(QString, caption);
    QCOMPARE(ChapterCaption(index, title, start), caption);
}

void TestPlayControls::chaptersInTheMenus()
{
    MainWindow *w = start();
    // The DVD menu has a fixed set of twenty chapter items, found by object names 章节1 to 章节20.
    auto item = [w](int n) { return w->menuItem(QStringLiteral("章节%1").arg(n)); };
    // Before any media: twenty empty items that do nothing.
    for (int n = 1; n <= 20; ++n) {
        QVERIFY(item(n)->isVisible());
        QCOMPARE(item(n)->text(), QString());
    }
    // Triggering an empty item before any media is opened; the test only goes on, and the later
    // checks show nothing started.
    item(2)->trigger();

    QVERIFY(play(w, m_chapters));
    // QTRY, because the chapter list is filled only after the media has opened.
    QTRY_COMPARE(item(1)->text(), QStringLiteral("01 片头  00:00"));
    QCOMPARE(item(2)->text(), QStringLiteral("02 正片  00:03"));
    QCOMPARE(item(3)->text(), QStringLiteral("03 片尾  00:06"));
    for (int n = 1; n <= 20; ++n)
        QCOMPARE(item(n)->isVisible(), n <= 3);

    // Chosen: the player goes to the chapter's start; no state notification.
    const qsizetype notices = m_rec->of(StatusRecord::PlayState).size();
    item(3)->trigger();
    // The window allows for the seek landing in the chapter plus some play time. The chapter
    // starts at 6 s, and 7.5 s is the upper bound.
    QTRY_VERIFY(position() >= 5.9 && position() < 7.5);
    item(2)->trigger();
    QTRY_VERIFY(position() >= 2.9 && position() < 4.5);
    QCOMPARE(m_rec->of(StatusRecord::PlayState).size(), notices);
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));

    // Stopped: as at start-up again.
    ClickStop();
    QTRY_COMPARE(item(1)->text(), QString());
    for (int n = 1; n <= 20; ++n)
        QVERIFY(item(n)->isVisible());
    // Triggered while stopped, an empty item must leave the player in the stopped state.
    item(3)->trigger();
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));

    // Media without chapters leaves them as at start-up.
    QVERIFY(play(w, m_other));
    // A fixed wait, since the check is that nothing changes and QTRY cannot wait for an absence.
    QTest::qWait(300);
    QCOMPARE(item(1)->text(), QString());
    QVERIFY(item(20)->isVisible());
}

void TestPlayControls::moreChaptersThanTheMenuHolds()
{
    MainWindow *w = start();
    QVERIFY(play(w, m_many));
    // Untitled chapters get the fallback name. Chapter 2 starts at 400 ms, which shows as 00:00.
    QTRY_COMPARE(w->menuItem(QStringLiteral("章节1"))->text(), QStringLiteral("01 段1  00:00"));
    QCOMPARE(w->menuItem(QStringLiteral("章节2"))->text(), QStringLiteral("02 第2章  00:00"));
    for (int n = 1; n <= 20; ++n)
        QVERIFY(w->menuItem(QStringLiteral("章节%1").arg(n))->isVisible());
    // Only the first twenty of the 25 chapters fit. Chapter 20 starts at 7600 ms and chapter 19 at
    // 7200 ms, and both show as 00:07.
    QCOMPARE(w->menuItem(QStringLiteral("章节20"))->text(), QStringLiteral("20 第20章  00:07"));
    QCOMPARE(w->menuItem(QStringLiteral("章节19"))->text(), QStringLiteral("19 段19  00:07"));

    // The video menu lists all of them.
    std::unique_ptr<QMenu> menu(BuildVideoMenu(w->播放器));
    QMenu *chapters = menu->findChild<QMenu *>(QStringLiteral("章节"));
    QVERIFY(chapters);
    QCOMPARE(chapters->actions().size(), 25);
    // Chapter 25 starts at 9600 ms, so triggering it must bring the position to at least 9.5 s.
    QCOMPARE(chapters->actions().at(24)->text(), QStringLiteral("25 段25  00:09"));
    chapters->actions().at(24)->trigger();
    QTRY_VERIFY(position() >= 9.5);
}

void TestPlayControls::channelChoice_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // Each row names the DVD-menu item and the tone expected on the left and right outputs.
    // Left-only plays 440 Hz on both sides, right-only plays 880 Hz on both, and 立体声 keeps the
    // channels apart.
    QTest::newRow("左声道") << "左声道"
                            << "440"
                            << "440";
    QTest::newRow("右声道") << "右声道"
                            << "880"
                            << "880";
    QTest::newRow("立体声") << "立体声"
                            << "440"
                            << "880";
}

void TestPlayControls::channelChoice()
{
    QFETCH(QString, item);
    QFETCH(QString, left);
    QFETCH(QString, right);
    // The directory lives for the whole test, so the PCM file is still there after the program is
    // stopped.
    QTemporaryDir out;
    const QString pcmPath = out.filePath(QStringLiteral("out.pcm"));
    MainWindow *w = start();
    MediaPlayer *player = w->播放器;
    // The engine writes what it plays to a file: raw 16-bit stereo at 48 kHz.
    MediaPlayerEngineAccess::setEngineOption(*player, "ao", QStringLiteral("pcm"));
    MediaPlayerEngineAccess::setEngineOption(*player, "ao-pcm-file", pcmPath);
    MediaPlayerEngineAccess::setEngineOption(*player, "ao-pcm-waveheader", QStringLiteral("no"));
    MediaPlayerEngineAccess::setEngineOption(*player, "audio-format", QStringLiteral("s16"));
    MediaPlayerEngineAccess::setEngineOption(*player, "audio-channels", QStringLiteral("stereo"));
    MediaPlayerEngineAccess::setEngineOption(*player, "audio-samplerate", QString::number(kPcmRate));

    // Chosen before the media: the choice holds for whatever plays next.
    const QByteArray config = m_fixture->readConfig();
    w->menuItem(item)->trigger();
    for (const char *name : {"左声道", "右声道", "立体声"})
        QCOMPARE(w->menuItem(QString::fromUtf8(name))->isChecked(), item == QString::fromUtf8(name));
    QCOMPARE(m_fixture->readConfig(), config); // not saved
    QVERIFY(play(w, m_stereo));
    // Waiting for the end makes sure all 3 s of audio went through the output.
    QVERIFY(m_rec->waitForPlayState(wmppsMediaEnded, 20000));
    // The engine goes with the window and closes its file.
    m_rec.reset();
    m_fixture->stop();

    QFile file(pcmPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pcm = file.readAll();
    // 4 bytes per frame × 48000 × 2 = 384000 bytes, or 2 s. This guarantees that the 1.0–1.5 s
    // window read below lies inside the file.
    QVERIFY2(pcm.size() > 4 * kPcmRate * 2, qPrintable(QString::number(pcm.size())));
    // Starting 1 s in skips the opening of playback; 0.5 s gives the 24000 samples the threshold
    // in toneOf was set for.
    QCOMPARE(toneOf(channelOf(pcm, 0, 1.0, 0.5)), left);
    QCOMPARE(toneOf(channelOf(pcm, 1, 1.0, 0.5)), right);
}

void TestPlayControls::channelAndBalanceCombine()
{
    // The left channel on both speakers, the balance full to the right: the
    // left speaker is silent, the right one plays the left channel.
    QTemporaryDir out;
    const QString pcmPath = out.filePath(QStringLiteral("out.pcm"));
    {
        // A bare player without a window, made in its own scope so it is destroyed, and its file
        // closed, before the file is read.
        MediaPlayer player;
        MediaPlayerEngineAccess::setEngineOption(player, "ao", QStringLiteral("pcm"));
        MediaPlayerEngineAccess::setEngineOption(player, "ao-pcm-file", pcmPath);
        MediaPlayerEngineAccess::setEngineOption(player, "ao-pcm-waveheader", QStringLiteral("no"));
        MediaPlayerEngineAccess::setEngineOption(player, "audio-format", QStringLiteral("s16"));
        MediaPlayerEngineAccess::setEngineOption(player, "audio-samplerate", QString::number(kPcmRate));
        player.setChannel(MediaPlayer::Channel::Left);
        // Volume 100 is full volume, the level the threshold in toneOf assumes. Balance 100 is set
        // full to the right.
        player.settings()->setVolume(100);
        player.settings()->setBalance(100);
        bool ended = false;
        connect(
            &player, &MediaPlayer::StatusChange, this, [&] { ended = ended || player.playState() == wmppsMediaEnded; });
        player.setURL(m_stereo);
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 20000));
    }
    QFile file(pcmPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pcm = file.readAll();
    QCOMPARE(toneOf(channelOf(pcm, 0, 1.0, 0.5)), QStringLiteral("silent"));
    QCOMPARE(toneOf(channelOf(pcm, 1, 1.0, 0.5)), QStringLiteral("440"));
}

void TestPlayControls::speedByKeysAndAcrossMedia()
{
    MainWindow *w = start();
    MediaPlayer *player = w->播放器;
    QVERIFY(play(w, m_clip));
    const qsizetype notices = m_rec->of(StatusRecord::PlayState).size();
    QWidget *list = w->超级列表框1; // the keys work while the playlist has the focus
    list->setFocus();

    // ']' steps up through the speed choices and '[' steps down; Backspace sets 1.0.
    QTest::keyClick(list, Qt::Key_BracketRight);
    QCOMPARE(player->speed(), 1.25);
    QTest::keyClick(list, Qt::Key_BracketRight);
    QCOMPARE(player->speed(), 1.5);
    // The player's own value changes at once, but the engine's property is polled, since it may
    // follow later.
    QTRY_COMPARE(MediaPlayerEngineAccess::property(*player, "speed").toDouble(), 1.5);

    // The position runs at one and a half times the clock.
    QTRY_VERIFY(position() > 0.5);
    QElapsedTimer clock;
    const double from = position();
    clock.start();
    QTest::qWait(3000);
    // Media seconds per clock second. For example, 4.5 s of media in 3.0 s of clock gives 1.5;
    // anything from 1.3 to 1.7 is accepted.
    const double ratio = (position() - from) / (clock.elapsed() / 1000.0);
    QVERIFY2(ratio > 1.3 && ratio < 1.7, qPrintable(QString::number(ratio)));

    QTest::keyClick(list, Qt::Key_BracketLeft);
    QCOMPARE(player->speed(), 1.25);
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(player->speed(), 1.0);
    // Held within the choices at both ends.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(list, Qt::Key_BracketRight);
    QCOMPARE(player->speed(), 3.0);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(list, Qt::Key_BracketLeft);
    QCOMPARE(player->speed(), 0.5);
    QCOMPARE(m_rec->of(StatusRecord::PlayState).size(), notices);

    // The speed holds for the next media.
    SetPlaybackSpeed(1.5);
    QVERIFY(play(w, m_other));
    QCOMPARE(player->speed(), 1.5);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(*player, "speed").toDouble(), 1.5);
}

void TestPlayControls::abLoopRepeatsTheClip()
{
    MainWindow *w = start();
    MediaPlayer *player = w->播放器;
    QVERIFY(play(w, m_clip));
    const qsizetype notices = m_rec->of(StatusRecord::PlayState).size();
    SeekToSecond(2);
    QTRY_VERIFY(position() >= 2 && position() < 3);
    // The first press of L sets A at the current position and leaves B at −1, which means unset.
    QTest::keyClick(w, Qt::Key_L);
    const double a = player->loopA();
    QVERIFY2(a >= 2 && a < 3, qPrintable(QString::number(a)));
    QCOMPARE(player->loopB(), -1.0);
    // Playing at least 1.5 s past A gives a clip long enough for the wrap to be seen.
    QTRY_VERIFY_WITH_TIMEOUT(position() >= a + 1.5, 5000);
    QTest::keyClick(w, Qt::Key_L);
    const double b = player->loopB();
    QVERIFY(b >= a + 1.5);
    QTRY_COMPARE(MediaPlayerEngineAccess::property(*player, "ab-loop-b").toDouble(), b);

    // For two rounds the position stays within the clip and comes back to A.
    bool wrapped = false;
    double last = position();
    QElapsedTimer clock;
    clock.start();
    // Watches for two clip lengths plus one second, sampling every 50 ms. For example, a = 2.1 and
    // b = 3.7 give 4.2 s. Positions may stray 0.3 s past either end, and a drop of more than 0.5 s
    // counts as the jump back to A.
    while (clock.elapsed() < 2 * (b - a) * 1000 + 1000) {
        QTest::qWait(50);
        const double now = position();
        QVERIFY2(
            now >= a - 0.3 && now <= b + 0.3, qPrintable(QStringLiteral("%1 outside %2..%3").arg(now).arg(a).arg(b)));
        wrapped = wrapped || now < last - 0.5;
        last = now;
    }
    QVERIFY(wrapped);
    QCOMPARE(m_rec->of(StatusRecord::PlayState).size(), notices);

    // The third press clears it: playing goes on past B.
    QTest::keyClick(w, Qt::Key_L);
    QCOMPARE(player->loopA(), -1.0);
    QTRY_VERIFY_WITH_TIMEOUT(position() > b + 1, 8000);

    // Other media clears a loop that was set.
    QTest::keyClick(w, Qt::Key_L);
    QVERIFY(player->loopA() >= 0);
    QVERIFY(play(w, m_other));
    QTRY_COMPARE(player->loopA(), -1.0);
    // Once cleared, the engine's "ab-loop-a" property reads "no".
    QTRY_COMPARE(MediaPlayerEngineAccess::property(*player, "ab-loop-a").toString(), QStringLiteral("no"));
}

void TestPlayControls::screenshotsAreSavedAndNeverOverwritten()
{
    QTemporaryDir home;
    const QString pictures = home.filePath(QStringLiteral("图片"));
    // A user-dirs.dirs file in a temporary XDG_CONFIG_HOME sets the pictures directory, so shots
    // land in the test's own folder.
    QVERIFY(MediaFixtures::writeBytes(
        home.filePath(QStringLiteral("user-dirs.dirs")), "XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    // The screenshot folder is a fixed subfolder of that pictures directory.
    QCOMPARE(ScreenshotFolder(), pictures + QStringLiteral("/Veko播放器"));

    MainWindow *w = start();
    QVERIFY(play(w, m_clip));
    QTRY_VERIFY(w->播放器->hasVideoTrack());
    // Paused, so both shots are taken at the same second.
    State.PlayerControls->pause();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    SeekToSecond(12);
    // A position in 12..13 s gives 00-00-12 in the file names.
    QTRY_VERIFY(position() >= 12 && position() < 13);
    // Two shots at the same second: two files.
    QTest::keyClick(w, Qt::Key_S);
    QTest::keyClick(w, Qt::Key_S);
    const QDir folder(ScreenshotFolder());
    QTRY_COMPARE(folder.entryList(QDir::Files).size(), 2);
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    // The name is the media's base name with ':' and '?' each turned into '_', then '_' and
    // hh-mm-ss. A second shot in the same second gets "_2" instead of overwriting the first. Both
    // names come sorted by name.
    QCOMPARE(files, (QStringList{QStringLiteral("片_名__00-00-12.png"), QStringLiteral("片_名__00-00-12_2.png")}));
    for (const QString &f : files) {
        const QImage shot(folder.filePath(f));
        // The shot keeps the video's own size of 160x120.
        QCOMPARE(shot.size(), QSize(160, 120));
    }
    QVERIFY(!topLevelNamed(QStringLiteral("截图失败")));
    // Unset at the end so later tests read the default user directories.
    qunsetenv("XDG_CONFIG_HOME");
}

void TestPlayControls::screenshotFailuresAreReported()
{
    QTemporaryDir home;
    const QString pictures = home.filePath(QStringLiteral("pictures"));
    QVERIFY(MediaFixtures::writeBytes(
        home.filePath(QStringLiteral("user-dirs.dirs")), "XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    MainWindow *w = start();

    // Nothing playing: nothing to take.
    QTest::keyClick(w, Qt::Key_S);
    // With nothing open, pressing S shows a message box named 截图失败 instead of saving.
    QWidget *box = topLevelNamed(QStringLiteral("截图失败"));
    QVERIFY(box);
    QVERIFY(qobject_cast<QMessageBox *>(box)->text().contains(QStringLiteral("没有可截取的画面")));
    box->close();

    // A file stands where the folder should be: it is left as it was.
    QVERIFY(QDir().mkpath(pictures));
    // A plain file stands at the folder's path, so the folder cannot be made there.
    QVERIFY(MediaFixtures::writeBytes(ScreenshotFolder(), "mine"));
    QVERIFY(play(w, m_clip));
    QTRY_VERIFY(w->播放器->hasVideoTrack());
    QTest::keyClick(w, Qt::Key_S);
    QTRY_VERIFY(topLevelNamed(QStringLiteral("截图失败")));
    QFile kept(ScreenshotFolder());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The failure leaves that file's bytes as they were, and playback goes on.
    QCOMPARE(kept.readAll(), QByteArray("mine"));
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestPlayControls::muteKeepsTheVolumeSlider()
{
    MainWindow *w = start();
    QVERIFY(play(w, m_clip));
    // Muting must leave the volume slider's value as it was.
    const int volume = w->滑块条_音量->value();
    QTest::keyClick(w, Qt::Key_M);
    QVERIFY(w->播放器->muted());
    QTRY_COMPARE(MediaPlayerEngineAccess::property(*w->播放器, "mute").toBool(), true);
    QCOMPARE(w->滑块条_音量->value(), volume);
    QTest::keyClick(w, Qt::Key_M);
    QVERIFY(!w->播放器->muted());
    QTRY_COMPARE(MediaPlayerEngineAccess::property(*w->播放器, "mute").toBool(), false);
}

void TestPlayControls::contextMenuFromTheStateNow()
{
    MainWindow *w = start();
    MediaPlayer *player = w->播放器;
    // A right-click on the video opens it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), player->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(player, &click);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(shown->objectName(), QStringLiteral("视频菜单"));
    QStringList captions;
    for (QAction *a : shown->actions())
        if (!a->isSeparator())
            captions << a->text();
    // Captions include their shortcut after a tab. Separators are skipped, so only the fifteen
    // entries are compared.
    QCOMPARE(captions,
        (QStringList{"打开文件…\tCtrl+O", "播放/暂停\tSpace", "停止", "全屏\tF", "音轨", "字幕", "倍速", "画面", "声道",
            "章节", "A-B 循环\tL", "静音\tM", "截图\tS", "播放模式", "从头播放"}));
    // With nothing open there is nothing to play from the beginning.
    QVERIFY(!shown->actions().constLast()->isEnabled());
    shown->close();

    QVERIFY(play(w, m_chapters));
    // The 显 示 menu's choice shows in the menu's 画面, and the other way round.
    w->menuItem(QStringLiteral("宽屏显示器"))->trigger();
    QCOMPARE(player->aspectOverride(), 16.0 / 9.0);
    std::unique_ptr<QMenu> menu(BuildVideoMenu(player));
    QMenu *shape = menu->findChild<QMenu *>(QStringLiteral("画面"));
    QVERIFY(shape);
    // The 画面 submenu has three choices, and the third, index 2, is checked to match the 16/9
    // chosen in the DVD menu.
    QCOMPARE(shape->actions().size(), 3);
    QVERIFY(shape->actions().at(2)->isChecked());
    // Choosing index 1 gives 4/3. The three DVD-menu items must then show only 标准显示器 checked.
    shape->actions().at(1)->trigger();
    QCOMPARE(player->aspectOverride(), 4.0 / 3.0);
    QVERIFY(w->menuItem(QStringLiteral("标准显示器"))->isChecked());
    QVERIFY(!w->menuItem(QStringLiteral("宽屏显示器"))->isChecked());
    QVERIFY(!w->menuItem(QStringLiteral("默认比例"))->isChecked());
    QTRY_VERIFY(
        qAbs(MediaPlayerEngineAccess::property(*player, "video-aspect-override").toDouble() - 4.0 / 3.0) < 1e-3);

    // 倍速: the speed now checked; a choice sets it.
    SetPlaybackSpeed(1.25);
    // Rebuilt after the speed change, since the test expects a built menu to reflect the state at
    // the moment it is built.
    menu.reset(BuildVideoMenu(player));
    QMenu *speed = menu->findChild<QMenu *>(QStringLiteral("倍速"));
    QVERIFY(speed);
    QStringList speeds;
    // Only checkable actions are the speed choices. Exactly one of them, 1.25×, may be checked.
    for (QAction *a : speed->actions())
        if (a->isCheckable()) {
            speeds << a->text();
            if (a->isChecked())
                QCOMPARE(a->text(), QStringLiteral("1.25×"));
        }
    QCOMPARE(speeds, (QStringList{"0.5×", "0.75×", "1.0×", "1.25×", "1.5×", "2.0×", "3.0×"}));
    // Action 5 must be 2.0×, so the test relies on the seven choices standing first in the
    // submenu.
    speed->actions().at(5)->trigger();
    QCOMPARE(player->speed(), 2.0);

    // 声道 is the DVD menu's choice.
    QMenu *channels = menu->findChild<QMenu *>(QStringLiteral("声道"));
    QVERIFY(channels);
    // Index 1 of 声道 gives the right channel, and the DVD menu's 右声道 item follows.
    channels->actions().at(1)->trigger();
    QCOMPARE(player->channel(), MediaPlayer::Channel::Right);
    QVERIFY(w->menuItem(QStringLiteral("右声道"))->isChecked());

    // In full screen it offers the way out.
    player->setFullScreen(true);
    // Rebuilt after entering full screen; the 全屏 action must then read as the way out, and
    // triggering it leaves full screen.
    menu.reset(BuildVideoMenu(player));
    QVERIFY(childAction(menu.get(), QStringLiteral("全屏")));
    QCOMPARE(childAction(menu.get(), QStringLiteral("全屏"))->text(), QStringLiteral("退出全屏\tEsc"));
    childAction(menu.get(), QStringLiteral("全屏"))->trigger();
    QVERIFY(!player->fullScreen());
}

QTEST_MAIN(TestPlayControls)
#include "tst_playcontrols.moc"
