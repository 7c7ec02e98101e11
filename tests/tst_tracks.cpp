// Audio tracks and subtitles of a bilingual film: the menus that list them,
// switching them (by the menus and by keys, in the window, in full screen
// and from the playlist), the Simplified Chinese subtitles chosen over the
// Traditional ones, a loaded GB18030 file, the subtitle delay moving the
// cues in time and a second subtitle shown at the same time. The film is
// written by FFmpeg (the Debian package) from the test's own subtitle files
// and tones; the picture is read back from the video surface on the test's
// own X server.
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "ShownPicture.h"
#include "StatusRecorder.h"
#include "app/KeyControls.h"
#include "platform/DropTarget.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "playback/OpenMedia.h"
#include "playback/TrackLabels.h"
#include "playback/Tracks.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

constexpr double kFilmSeconds = 20;
// Choices reach the engine in order but each track switch restarts its
// decoders: under the sanitizers on a busy machine four quick switches have
// taken over 5 s to settle.
constexpr int kEngineCatchUpMs = 20000;

// Every subtitle track has the same cues: its text at the start, a short
// second cue from 4 s to 5 s, and its text again from 7 s to the end.
QByteArray srt(const QString &text)
{
    const QByteArray t = text.toUtf8();
    return "1\n00:00:00,000 --> 00:00:02,500\n" + t + "\n\n2\n00:00:04,000 --> 00:00:05,000\n" + t
        + " 2\n\n3\n00:00:07,000 --> 00:00:20,000\n" + t + "\n\n";
}

const QString kSimplified = QStringLiteral("简体字幕");
const QString kTraditional = QStringLiteral("繁體字幕");
const QString kEnglish = QStringLiteral("English subtitle");
// "中文字幕" in GB18030.
const QByteArray kGb18030 = QByteArray::fromHex("d6d0cec4d7d6c4bb");

// A dark film with audio 国语 (chi, 440 Hz, default) and 粤语 (yue, 880 Hz),
// and subtitles 简体 (chi), 繁體 (chi) and English (eng); the subtitle track
// defaultSubtitle (0..2) carries the default mark, none when -1.
QString writeFilm(const QTemporaryDir &dir, const QString &name, int defaultSubtitle)
{
    const QString texts[] = {kSimplified, kTraditional, kEnglish};
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=0x303030:s=320x240:r=25:d=%1").arg(kFilmSeconds), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=440:d=%1").arg(kFilmSeconds),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=f=880:d=%1").arg(kFilmSeconds)};
    // The subtitle files go elsewhere: files beside the film would be its
    // subtitles as well.
    QDir(dir.path()).mkpath(QStringLiteral("sources"));
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("sources/%1-%2.srt").arg(name).arg(i));
        if (!MediaFixtures::writeBytes(path, srt(texts[i])))
            return {};
        args << QStringLiteral("-i") << path;
    }
    for (int i = 0; i < 6; ++i)
        args << QStringLiteral("-map") << QString::number(i);
    args << QStringLiteral("-c:v") << QStringLiteral("ffv1") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-c:s") << QStringLiteral("srt");
    const std::pair<const char *, const char *> audio[] = {{"chi", "国语"}, {"yue", "粤语"}};
    const std::pair<const char *, const char *> subtitles[] = {{"chi", "简体"}, {"chi", "繁體"}, {"eng", "English"}};
    for (int i = 0; i < 2; ++i) {
        args << QStringLiteral("-metadata:s:a:%1").arg(i)
             << QStringLiteral("language=%1").arg(QString::fromUtf8(audio[i].first))
             << QStringLiteral("-metadata:s:a:%1").arg(i)
             << QStringLiteral("title=%1").arg(QString::fromUtf8(audio[i].second))
             << QStringLiteral("-disposition:a:%1").arg(i)
             << (i == 0 ? QStringLiteral("default") : QStringLiteral("0"));
    }
    for (int i = 0; i < 3; ++i) {
        args << QStringLiteral("-metadata:s:s:%1").arg(i)
             << QStringLiteral("language=%1").arg(QString::fromUtf8(subtitles[i].first))
             << QStringLiteral("-metadata:s:s:%1").arg(i)
             << QStringLiteral("title=%1").arg(QString::fromUtf8(subtitles[i].second))
             << QStringLiteral("-disposition:s:%1").arg(i)
             << (i == defaultSubtitle ? QStringLiteral("default") : QStringLiteral("0"));
    }
    const QString path = dir.filePath(name + QStringLiteral(".mkv"));
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg: %s", ffmpeg.readAllStandardError().constData());
        return {};
    }
    return path;
}

QVariant engine(const char *name)
{
    return Main ? MediaPlayerEngineAccess::property(*Main->播放器, name) : QVariant();
}

// A track property: the id, or "no" (read back by the engine as false).
QString track(const char *name)
{
    const QVariant value = engine(name);
    return value.typeId() == QMetaType::Bool && !value.toBool() ? QStringLiteral("no") : value.toString();
}

QString lastMessage()
{
    return Main ? MediaPlayerEngineAccess::lastOsdMessage(*Main->播放器) : QString();
}

// The items of a menu as they read (separators as "-").
QStringList texts(const QMenu &menu)
{
    QStringList result;
    const QList<QAction *> actions = menu.actions();
    for (const QAction *a : actions)
        result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return result;
}

QAction *item(const QMenu &menu, const QString &text)
{
    const QList<QAction *> actions = menu.actions();
    for (QAction *a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QString checkedText(const QMenu &menu)
{
    const QList<QAction *> actions = menu.actions();
    for (const QAction *a : actions) {
        if (a->isChecked())
            return a->text();
    }
    return {};
}

// Bright pixels in a band of the picture (the film is a dark field, the
// subtitles white letters): from top to bottom, as shares of the height.
int brightPixels(QWidget *video, double top, double bottom)
{
    const QImage picture = ShownPicture(video);
    int count = 0;
    for (int y = int(picture.height() * top); y < int(picture.height() * bottom); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count;
        }
    return count;
}

// The level (dB) of the audio the engine plays, after a band-pass at
// 880 Hz: high for the 粤语 track, far lower for 国语's 440 Hz.
double level880()
{
    const QVariantMap meter = engine("af-metadata/meter").toMap();
    const QString text = meter.value(QStringLiteral("lavfi.astats.Overall.RMS_level")).toString();
    if (text == QLatin1String("-inf"))
        return -200;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : std::nan("");
}

// The play states a player reports while the test changes tracks. The
// changes themselves report none; an engine that ran short of data while it
// restarted its outputs on a busy machine (the sanitizer build) reports
// Buffering and then Playing again, which is its own state, not the change's.
class StateChanges {
public:
    explicit StateChanges(MediaPlayer *player)
    {
        QObject::connect(
            player, &MediaPlayer::StatusChange, &m_context, [this, player] { m_states << player->playState(); });
    }
    // Empty, or nothing but Buffering/Playing pairs.
    QString unexpected() const
    {
        for (int i = 0; i < m_states.size(); i += 2) {
            if (m_states.at(i) != wmppsBuffering || i + 1 >= m_states.size() || m_states.at(i + 1) != wmppsPlaying) {
                QStringList all;
                for (int s : m_states)
                    all << QString::number(s);
                return all.join(QLatin1Char(' '));
            }
        }
        return {};
    }

private:
    QObject m_context;
    QList<int> m_states;
};

} // namespace

class TestTracks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void labels_data();
    void labels();
    void simplifiedRule_data();
    void simplifiedRule();
    void menusListTheTracks();
    void simplifiedChosenOverTraditional_data();
    void simplifiedChosenOverTraditional();
    void audioTrackSwitchChangesTheSound();
    void subtitleChoices();
    void keys_data();
    void keys();
    void loadedGb18030File();
    void subtitleFileFromTheDialog();
    void delayMovesTheCues();
    void secondSubtitleShownAtTheSameTime();
    void nextMediaStartsWithItsOwnDefaults();

private:
    MainWindow *play(const QString &film, bool meter = false);

    QTemporaryDir m_dir;
    QString m_film; // 繁體 marked as default
    std::unique_ptr<ProgramFixture> m_fixture;
    QWidget *m_video = nullptr;
};

void TestTracks::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_dir.isValid());
    m_film = writeFilm(m_dir, QStringLiteral("film"), 1);
    QVERIFY(!m_film.isEmpty());
}

void TestTracks::cleanup()
{
    if (m_fixture)
        m_fixture->stop();
    m_fixture.reset();
    m_video = nullptr;
}

MainWindow *TestTracks::play(const QString &film, bool meter)
{
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    InstallKeyControls();
    MediaPlayerEngineAccess::setVideoSurfaceKind(*w->播放器, VideoSurfaceKind::Software);
    if (meter)
        MediaPlayerEngineAccess::setExtraAudioFilter(
            *w->播放器, QStringLiteral("@meter:lavfi=[bandpass=f=880:width_type=q:w=4,astats=metadata=1:reset=1]"));
    StatusRecorder rec(w);
    OpenMedia(film);
    if (!rec.waitForPlayState(wmppsPlaying, 20000))
        return nullptr;
    // The engine has listed the tracks and made its choice.
    if (!QTest::qWaitFor([w] { return w->播放器->audioTrack() > 0 && !w->播放器->tracks().isEmpty(); }, 10000))
        return nullptr;
    m_video = MediaPlayerEngineAccess::videoWidget(*w->播放器);
    return w;
}

void TestTracks::labels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("label");
    const int audio = int(MediaTrack::Kind::Audio);
    const int sub = int(MediaTrack::Kind::Subtitle);
    QTest::newRow("title and language") << audio << 1 << "国语"
                                        << "chi"
                                        << "aac"
                                        << "stereo" << 2 << true << false << "国语 (中文)  AAC 立体声  [默认]";
    QTest::newRow("title is the language") << audio << 2 << "粤语"
                                           << "yue"
                                           << "ac3"
                                           << "5.1(side)" << 6 << false << false << "粤语  AC3 5.1 声道";
    QTest::newRow("language alone") << audio << 3 << ""
                                    << "jpn"
                                    << "opus"
                                    << "" << 1 << false << false << "日语  Opus 单声道";
    QTest::newRow("two-letter tag with region") << sub << 1 << ""
                                                << "zh-TW"
                                                << "subrip"
                                                << "" << 0 << false << false << "中文  SRT";
    QTest::newRow("untagged audio") << audio << 4 << ""
                                    << ""
                                    << "mp3"
                                    << "unknown8" << 8 << false << false << "音轨 4  MP3 8 声道";
    QTest::newRow("undetermined subtitle") << sub << 5 << ""
                                           << "und"
                                           << "ass"
                                           << "" << 0 << false << true << "字幕 5  ASS  [外挂]";
    QTest::newRow("unknown tag kept") << sub << 2 << "Director"
                                      << "xho"
                                      << "hdmv_pgs_subtitle"
                                      << "" << 0 << false << false << "Director (xho)  PGS";
    QTest::newRow("ampersand and codec unknown") << audio << 1 << "R&B"
                                                 << "eng"
                                                 << "pcm_s16le"
                                                 << "" << 2 << false << false << "R&B (英语)  PCM 立体声";
}

void TestTracks::labels()
{
    QFETCH(int, kind);
    QFETCH(int, id);
    QFETCH(QString, title);
    QFETCH(QString, language);
    QFETCH(QString, codec);
    QFETCH(QString, channels);
    QFETCH(int, channelCount);
    QFETCH(bool, isDefault);
    QFETCH(bool, external);
    QFETCH(QString, label);
    MediaTrack t;
    t.kind = MediaTrack::Kind(kind);
    t.id = id;
    t.title = title;
    t.language = language;
    t.codec = codec;
    t.channels = channels;
    t.channelCount = channelCount;
    t.isDefault = isDefault;
    t.external = external;
    QCOMPARE(TrackMenuLabel(t), label);
    QCOMPARE(DelayText(1.0), QStringLiteral("+1.0 秒"));
    QCOMPARE(DelayText(-0.5), QStringLiteral("\u22120.5 秒"));
    QCOMPARE(DelayText(0), QStringLiteral("0.0 秒"));
}

void TestTracks::simplifiedRule_data()
{
    // Subtitle tracks as "title|language", the engine's choice, and the
    // track shown instead (0: the choice stays).
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("preferred");
    QTest::newRow("繁體 chosen") << QStringList{"简体|chi", "繁體|chi"} << 2 << 1;
    QTest::newRow("簡體 is Simplified too") << QStringList{"繁體中文|zho", "簡體中文|zho"} << 1 << 2;
    QTest::newRow("CHT and CHS") << QStringList{"CHT|chi", "English|eng", "CHS|chi"} << 1 << 3;
    QTest::newRow("BIG5 and GB") << QStringList{"BIG5|", "GB|"} << 1 << 2;
    QTest::newRow("file names") << QStringList{"film.cht.srt|cht", "film.chs.srt|chs"} << 1 << 2;
    QTest::newRow("Simplified chosen") << QStringList{"简体|chi", "繁體|chi"} << 1 << 0;
    QTest::newRow("English chosen") << QStringList{"简体|chi", "English|eng"} << 2 << 0;
    QTest::newRow("none chosen") << QStringList{"简体|chi", "繁體|chi"} << 0 << 0;
    QTest::newRow("tagged differently") << QStringList{"简体|jpn", "繁體|chi"} << 2 << 0;
    QTest::newRow("bilingual track is neither") << QStringList{"简繁双语|chi", "繁體|chi"} << 2 << 0;
    QTest::newRow("no Simplified track") << QStringList{"繁體|chi", "粤语|chi"} << 1 << 0;
    QTest::newRow("letters inside words do not count")
        << QStringList{"Description|chi", "Tc|chi", "Disc|chi"} << 2 << 0;
}

void TestTracks::simplifiedRule()
{
    QFETCH(QStringList, tracks);
    QFETCH(int, chosen);
    QFETCH(int, preferred);
    QList<MediaTrack> list;
    MediaTrack audio;
    audio.kind = MediaTrack::Kind::Audio;
    audio.id = 1;
    audio.title = QStringLiteral("简体");
    list << audio; // other kinds never count
    for (int i = 0; i < tracks.size(); ++i) {
        MediaTrack t;
        t.kind = MediaTrack::Kind::Subtitle;
        t.id = i + 1;
        t.title = tracks.at(i).section(QLatin1Char('|'), 0, 0);
        t.language = tracks.at(i).section(QLatin1Char('|'), 1);
        list << t;
    }
    QCOMPARE(MediaTracks::preferSimplified(list, chosen), preferred);
}

void TestTracks::menusListTheTracks()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    QMenu audio;
    FillAudioTrackMenu(&audio);
    QCOMPARE(texts(audio),
        QStringList({QStringLiteral("国语 (中文)  AAC 立体声  [默认]"), QStringLiteral("粤语  AAC 立体声"),
            QStringLiteral("-"), QStringLiteral("下一音轨\tB")}));
    QCOMPARE(checkedText(audio), QStringLiteral("国语 (中文)  AAC 立体声  [默认]"));

    QMenu subtitles;
    FillSubtitleMenu(&subtitles);
    QCOMPARE(texts(subtitles),
        QStringList(
            {QStringLiteral("关闭字幕"), QStringLiteral("简体 (中文)  SRT"), QStringLiteral("繁體 (中文)  SRT  [默认]"),
                QStringLiteral("English (英语)  SRT"), QStringLiteral("下一字幕\tV"), QStringLiteral("-"),
                QStringLiteral("加载字幕文件…"), QStringLiteral("第二字幕"), QStringLiteral("-"),
                QStringLiteral("字幕延迟 +0.5 秒\tX"), QStringLiteral("字幕延迟 \u22120.5 秒\tZ"),
                QStringLiteral("字幕延迟复位\tShift+Z"), QStringLiteral("当前延迟：0.0 秒")}));
    // The Simplified track is shown, though the file marks the Traditional one.
    QCOMPARE(checkedText(subtitles), QStringLiteral("简体 (中文)  SRT"));
    QVERIFY(!item(subtitles, QStringLiteral("当前延迟：0.0 秒"))->isEnabled());
    QMenu *second = item(subtitles, QStringLiteral("第二字幕"))->menu();
    QVERIFY(second);
    QCOMPARE(texts(*second),
        QStringList({QStringLiteral("关闭"), QStringLiteral("简体 (中文)  SRT"),
            QStringLiteral("繁體 (中文)  SRT  [默认]"), QStringLiteral("English (英语)  SRT")}));
    QCOMPARE(checkedText(*second), QStringLiteral("关闭"));
    // The subtitle shown cannot be the second one as well.
    QVERIFY(!item(*second, QStringLiteral("简体 (中文)  SRT"))->isEnabled());
    QVERIFY(item(*second, QStringLiteral("English (英语)  SRT"))->isEnabled());

    // No media: nothing to choose.
    w->按钮_停止->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsStopped));
    FillAudioTrackMenu(&audio);
    QCOMPARE(texts(audio), QStringList{QStringLiteral("无音轨")});
    QVERIFY(!audio.actions().constFirst()->isEnabled());
    FillSubtitleMenu(&subtitles);
    QVERIFY(!item(subtitles, QStringLiteral("关闭字幕"))->isEnabled());
    QVERIFY(!item(subtitles, QStringLiteral("加载字幕文件…"))->isEnabled());
    QVERIFY(!item(subtitles, QStringLiteral("字幕延迟 +0.5 秒\tX"))->isEnabled());
    QVERIFY(!item(subtitles, QStringLiteral("简体 (中文)  SRT")));
}

void TestTracks::simplifiedChosenOverTraditional_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Traditional marked") << 1 << "简体";
    QTest::newRow("Simplified marked") << 0 << "简体";
    QTest::newRow("English marked") << 2 << "English";
    QTest::newRow("none marked") << -1 << QString();
}

void TestTracks::simplifiedChosenOverTraditional()
{
    QFETCH(int, marked);
    QFETCH(QString, shown);
    const QString film = marked == 1 ? m_film : writeFilm(m_dir, QStringLiteral("marked%1").arg(marked + 1), marked);
    QVERIFY(!film.isEmpty());
    MainWindow *w = play(film);
    QVERIFY(w);
    if (shown.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(track("sid"), QStringLiteral("no"), kEngineCatchUpMs);
        QCOMPARE(w->播放器->subtitleTrack(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(engine("current-tracks/sub/title").toString(), shown, kEngineCatchUpMs);
    QCOMPARE(w->播放器->subtitleTrack(), engine("sid").toInt());

    // The user's choice of the Traditional track stays.
    if (marked == 1) {
        SelectSubtitleTrack(2);
        QTRY_COMPARE_WITH_TIMEOUT(
            engine("current-tracks/sub/title").toString(), QStringLiteral("繁體"), kEngineCatchUpMs);
        QTest::qWait(500);
        QCOMPARE(engine("sid").toInt(), 2);
        QCOMPARE(w->播放器->subtitleTrack(), 2);
    }
}

void TestTracks::audioTrackSwitchChangesTheSound()
{
    MainWindow *w = play(m_film, true);
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    QCOMPARE(engine("aid").toInt(), 1);
    // 国语: 440 Hz, far below the band.
    QVERIFY(QTest::qWaitFor([] { return std::isfinite(level880()) && level880() > -150; }, 10000));
    QTest::qWait(300);
    // The tones are at -21 dB; the band-pass takes 440 Hz down by 15 dB more.
    const double before = level880();
    QVERIFY2(before < -30, qPrintable(QString::number(before)));

    StateChanges status(player);
    QSignalSpy open(player, &MediaPlayer::OpenStateChange);
    const double position = State.PlayerControls->currentPosition();
    QMenu menu;
    FillAudioTrackMenu(&menu);
    QAction *cantonese = item(menu, QStringLiteral("粤语  AAC 立体声"));
    QVERIFY(cantonese);
    cantonese->trigger();
    QCOMPARE(lastMessage(), QStringLiteral("音轨：粤语"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("aid").toInt(), 2, kEngineCatchUpMs);
    QCOMPARE(player->audioTrack(), 2);
    // 880 Hz now, in the same playback: the position went on.
    QVERIFY2(
        QTest::qWaitFor([before] { return level880() > before + 10; }, 5000), qPrintable(QString::number(level880())));
    QVERIFY(State.PlayerControls->currentPosition() >= position);

    SelectAudioTrack(1);
    QCOMPARE(lastMessage(), QStringLiteral("音轨：国语 (中文)"));
    QVERIFY2(
        QTest::qWaitFor([before] { return level880() < before + 3; }, 5000), qPrintable(QString::number(level880())));
    QCOMPARE(status.unexpected(), QString());
    QCOMPARE(open.count(), 0);
    QCOMPARE(player->playState(), int(wmppsPlaying));
}

void TestTracks::subtitleChoices()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    StateChanges status(player);
    QSignalSpy open(player, &MediaPlayer::OpenStateChange);
    QMenu menu;
    FillSubtitleMenu(&menu);
    item(menu, QStringLiteral("English (英语)  SRT"))->trigger();
    QCOMPARE(lastMessage(), QStringLiteral("字幕：English (英语)"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("sid").toInt(), 3, kEngineCatchUpMs);
    FillSubtitleMenu(&menu);
    QCOMPARE(checkedText(menu), QStringLiteral("English (英语)  SRT"));

    item(menu, QStringLiteral("关闭字幕"))->trigger();
    QCOMPARE(lastMessage(), QStringLiteral("字幕：关闭"));
    QTRY_COMPARE_WITH_TIMEOUT(track("sid"), QStringLiteral("no"), kEngineCatchUpMs);
    QCOMPARE(player->subtitleTrack(), 0);
    QCOMPARE(engine("sub-text").toString(), QString());
    FillSubtitleMenu(&menu);
    QCOMPARE(checkedText(menu), QStringLiteral("关闭字幕"));

    item(menu, QStringLiteral("繁體 (中文)  SRT  [默认]"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(engine("sid").toInt(), 2, kEngineCatchUpMs);
    QTest::qWait(500);
    QCOMPARE(status.unexpected(), QString());
    QCOMPARE(open.count(), 0);
}

void TestTracks::keys_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("window") << "window";
    QTest::newRow("playlist") << "playlist";
    QTest::newRow("full screen") << "full screen";
}

void TestTracks::keys()
{
    QFETCH(QString, where);
    MainWindow *w = play(m_film);
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    QWidget *target = w->按钮_打开;
    if (where == QLatin1String("playlist")) {
        // The list holds an entry, so that its own search by letters would act.
        MediaFixtures::WavSpec spec;
        const QString song = m_dir.filePath(QStringLiteral("bbb.wav"));
        QVERIFY(MediaFixtures::writeWav(song, spec));
        emit w->拖放对象->filesDropped(song + QStringLiteral("\r\n"));
        QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 1);
        target = w->超级列表框1;
    } else if (where == QLatin1String("full screen")) {
        w->播放器->setFullScreen(true);
        target = player->fullScreenWindow();
        QVERIFY(target && target->isVisible());
    }
    StateChanges status(player);
    QSignalSpy open(player, &MediaPlayer::OpenStateChange);
    const auto press = [target](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
    };

    press(Qt::Key_B);
    QCOMPARE(player->audioTrack(), 2);
    QCOMPARE(lastMessage(), QStringLiteral("音轨：粤语"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("aid").toInt(), 2, kEngineCatchUpMs);
    press(Qt::Key_B);
    QCOMPARE(player->audioTrack(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(engine("aid").toInt(), 1, kEngineCatchUpMs);

    // 简体 → 繁體 → English → off → 简体.
    QCOMPARE(player->subtitleTrack(), 1);
    const QStringList shown{QStringLiteral("字幕：繁體 (中文)"), QStringLiteral("字幕：English (英语)"),
        QStringLiteral("字幕：关闭"), QStringLiteral("字幕：简体 (中文)")};
    const QStringList sid{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("no"), QStringLiteral("1")};
    for (int i = 0; i < shown.size(); ++i) {
        press(Qt::Key_V);
        QCOMPARE(lastMessage(), shown.at(i));
        QTRY_COMPARE_WITH_TIMEOUT(track("sid"), sid.at(i), kEngineCatchUpMs);
    }

    // Pressed in quick succession, before the engine has reported any of
    // them: each press counts from the one before. Each burst ends on a
    // value seen nowhere else in it and not before it: reading the engine
    // is not ordered behind the writes still queued in it, so a value it
    // held before the burst would pass at once.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_V);
    QCOMPARE(lastMessage(), QStringLiteral("字幕：关闭"));
    QTRY_COMPARE_WITH_TIMEOUT(track("sid"), QStringLiteral("no"), kEngineCatchUpMs);
    press(Qt::Key_V);
    press(Qt::Key_B);
    QCOMPARE(lastMessage(), QStringLiteral("音轨：粤语"));
    QTRY_COMPARE_WITH_TIMEOUT(track("sid"), QStringLiteral("1"), kEngineCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(track("aid"), QStringLiteral("2"), kEngineCatchUpMs);
    QTest::qWait(300);
    QCOMPARE(player->subtitleTrack(), 1);
    QCOMPARE(player->audioTrack(), 2);
    press(Qt::Key_B);
    QCOMPARE(lastMessage(), QStringLiteral("音轨：国语 (中文)"));
    QTRY_COMPARE_WITH_TIMEOUT(track("aid"), QStringLiteral("1"), kEngineCatchUpMs);

    press(Qt::Key_X);
    press(Qt::Key_X);
    press(Qt::Key_X);
    QCOMPARE(lastMessage(), QStringLiteral("字幕延迟：+1.5 秒"));
    press(Qt::Key_Z);
    QCOMPARE(player->subtitleDelay(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-delay").toDouble(), 1.0, kEngineCatchUpMs);
    press(Qt::Key_Z, Qt::ShiftModifier);
    QCOMPARE(lastMessage(), QStringLiteral("字幕延迟：0.0 秒"));
    QCOMPARE(player->subtitleDelay(), 0.0);
    press(Qt::Key_Z);
    QCOMPARE(lastMessage(), QStringLiteral("字幕延迟：\u22120.5 秒"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-delay").toDouble(), -0.5, kEngineCatchUpMs);
    QMenu menu;
    FillSubtitleMenu(&menu);
    QVERIFY(item(menu, QStringLiteral("当前延迟：\u22120.5 秒")));

    QCOMPARE(player->fullScreen(), where == QLatin1String("full screen"));
    QCOMPARE(status.unexpected(), QString());
    QCOMPARE(open.count(), 0);
    if (player->fullScreen())
        player->setFullScreen(false);
}

void TestTracks::loadedGb18030File()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    const QString path = m_dir.filePath(QStringLiteral("外挂 字幕.srt"));
    QVERIFY(MediaFixtures::writeBytes(path, "1\r\n00:00:00,000 --> 00:01:00,000\r\n" + kGb18030 + "\r\n\r\n"));
    StateChanges status(w->播放器);
    LoadSubtitleFile(path);
    QCOMPARE(lastMessage(), QStringLiteral("字幕：外挂 字幕.srt"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-text").toString(), QStringLiteral("中文字幕"), kEngineCatchUpMs);
    QTRY_COMPARE(w->播放器->subtitleTrack(), 4);
    QMenu menu;
    FillSubtitleMenu(&menu);
    const QString checked = checkedText(menu);
    QVERIFY2(checked.endsWith(QStringLiteral("[外挂]")), qPrintable(checked));
    QCOMPARE(status.unexpected(), QString());
    // Back to a track of the file, and to the loaded one again.
    SelectSubtitleTrack(1);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sid").toInt(), 1, kEngineCatchUpMs);
    item(menu, checked)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-text").toString(), QStringLiteral("中文字幕"), kEngineCatchUpMs);
}

void TestTracks::subtitleFileFromTheDialog()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    const QString path = m_dir.filePath(QStringLiteral("sources/对白.srt"));
    QVERIFY(MediaFixtures::writeBytes(path, "1\r\n00:00:00,000 --> 00:01:00,000\r\n" + kGb18030 + "\r\n\r\n"));
    QWidget *owner = nullptr;
    QString title;
    QString folder;
    QStringList filters;
    ModalAnswer answer(ModalAnswer::ofType<QFileDialog>(), [&](QWidget *d) {
        auto *dialog = static_cast<QFileDialog *>(d);
        owner = dialog->parentWidget();
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        if (!typeIntoFileDialog(dialog, path) || dialog->isVisible())
            dialog->reject();
    });
    QMenu menu;
    FillSubtitleMenu(&menu);
    item(menu, QStringLiteral("加载字幕文件…"))->trigger();
    QTRY_VERIFY(answer.answered());
    QCOMPARE(owner, w);
    QCOMPARE(title, QStringLiteral("加载字幕文件"));
    // In the film's folder, for subtitle files.
    QCOMPARE(folder, QFileInfo(m_film).absolutePath());
    QCOMPARE(filters.value(0), QStringLiteral("字幕文件 (*.srt *.ass *.ssa *.vtt *.sub)"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-text").toString(), QStringLiteral("中文字幕"), kEngineCatchUpMs);
    QCOMPARE(lastMessage(), QStringLiteral("字幕：对白.srt"));
}

void TestTracks::delayMovesTheCues()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    QVERIFY(State.PlayerControls->currentPosition() < 3);
    // Two seconds later: the cue of 4 s to 5 s shows from 6 s to 7 s.
    QMenu menu;
    FillSubtitleMenu(&menu);
    for (int i = 0; i < 4; ++i)
        item(menu, QStringLiteral("字幕延迟 +0.5 秒\tX"))->trigger();
    QCOMPARE(lastMessage(), QStringLiteral("字幕延迟：+2.0 秒"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-delay").toDouble(), 2.0, kEngineCatchUpMs);
    FillSubtitleMenu(&menu);
    QVERIFY(item(menu, QStringLiteral("当前延迟：+2.0 秒")));

    const QString cue = kSimplified + QStringLiteral(" 2");
    double shownAt = -1;
    bool shownEarly = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const double at = engine("time-pos").toDouble();
            const bool on = engine("sub-text").toString() == cue;
            if (on && at < 5.5)
                shownEarly = true;
            if (on)
                shownAt = at;
            return on;
        },
        15000));
    QVERIFY2(!shownEarly && shownAt >= 5.8 && shownAt < 6.8, qPrintable(QString::number(shownAt)));

    // Reset: the cue ends as written (the text of 7 s, not the 4 s cue).
    item(menu, QStringLiteral("字幕延迟复位\tShift+Z"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-delay").toDouble(), 0.0, kEngineCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-text").toString(),
        State.PlayerControls->currentPosition() < 7 ? QString() : kSimplified, kEngineCatchUpMs);
}

void TestTracks::secondSubtitleShownAtTheSameTime()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    QVERIFY(m_video);
    StateChanges status(w->播放器);
    QMenu menu;
    FillSubtitleMenu(&menu);
    QMenu *second = item(menu, QStringLiteral("第二字幕"))->menu();
    item(*second, QStringLiteral("English (英语)  SRT"))->trigger();
    QCOMPARE(lastMessage(), QStringLiteral("第二字幕：English (英语)"));
    QTRY_COMPARE_WITH_TIMEOUT(engine("secondary-sid").toInt(), 3, kEngineCatchUpMs);
    QCOMPARE(engine("sid").toInt(), 1);
    // Both in the picture: the subtitle below, the second one above. The
    // first cues end at 2.5 s; the third begins at 7 s.
    QTRY_COMPARE_WITH_TIMEOUT(engine("secondary-sub-text").toString(), kEnglish, 12000);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-text").toString(), kSimplified, kEngineCatchUpMs);
    QVERIFY2(QTest::qWaitFor([this] { return brightPixels(m_video, 0, 0.35) > 30; }, 10000),
        qPrintable(QString::number(brightPixels(m_video, 0, 0.35))));
    QVERIFY(brightPixels(m_video, 0.6, 1) > 30);
    if (!qEnvironmentVariableIsEmpty("VEKO_TRACKS_SHOT"))
        w->grab().save(qEnvironmentVariable("VEKO_TRACKS_SHOT"));

    // Choosing the second subtitle's track as the subtitle moves it there.
    SelectSubtitleTrack(3);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sid").toInt(), 3, kEngineCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(track("secondary-sid"), QStringLiteral("no"), kEngineCatchUpMs);
    QCOMPARE(w->播放器->secondarySubtitleTrack(), 0);
    SelectSecondarySubtitle(1);
    QTRY_COMPARE_WITH_TIMEOUT(engine("secondary-sid").toInt(), 1, kEngineCatchUpMs);
    FillSubtitleMenu(&menu);
    second = item(menu, QStringLiteral("第二字幕"))->menu();
    QCOMPARE(checkedText(*second), QStringLiteral("简体 (中文)  SRT"));
    item(*second, QStringLiteral("关闭"))->trigger();
    QCOMPARE(lastMessage(), QStringLiteral("第二字幕：关闭"));
    QTRY_COMPARE_WITH_TIMEOUT(track("secondary-sid"), QStringLiteral("no"), kEngineCatchUpMs);
    QCOMPARE(status.unexpected(), QString());
}

void TestTracks::nextMediaStartsWithItsOwnDefaults()
{
    MainWindow *w = play(m_film);
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    SelectAudioTrack(2);
    SelectSubtitleTrack(3);
    SelectSecondarySubtitle(2);
    StepSubtitleDelay(1.5);
    QTRY_COMPARE_WITH_TIMEOUT(engine("aid").toInt(), 2, kEngineCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sid").toInt(), 3, kEngineCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(engine("secondary-sid").toInt(), 2, kEngineCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(engine("sub-delay").toDouble(), 1.5, kEngineCatchUpMs);

    // The next media: one whose default subtitle is English.
    const QString next = writeFilm(m_dir, QStringLiteral("next"), 2);
    QVERIFY(!next.isEmpty());
    StatusRecorder rec(w);
    OpenMedia(next);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(
        engine("current-tracks/sub/title").toString(), QStringLiteral("English"), kEngineCatchUpMs);
    QCOMPARE(engine("aid").toInt(), 1);
    QCOMPARE(track("secondary-sid"), QStringLiteral("no"));
    QCOMPARE(engine("sub-delay").toDouble(), 0.0);
    QTRY_COMPARE(player->audioTrack(), 1);
    QCOMPARE(player->subtitleTrack(), 3);
    QCOMPARE(player->secondarySubtitleTrack(), 0);
    QCOMPARE(player->subtitleDelay(), 0.0);

    // The same film again, as new: its Traditional mark gives way to 简体.
    OpenMedia(m_film);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(engine("current-tracks/sub/title").toString(), QStringLiteral("简体"), kEngineCatchUpMs);
    QCOMPARE(engine("sub-delay").toDouble(), 0.0);
}

QTEST_MAIN(TestTracks)
#include "tst_tracks.moc"
