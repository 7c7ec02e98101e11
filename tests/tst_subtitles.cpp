// Subtitles in the picture: a subtitle file beside the video (UTF-8, and the
// GB18030 of Chinese subtitle files), and one dropped on the window. The
// picture is read back from the video surface on a real X server (this test
// runs under its own Xvfb), as the video-surface test reads it.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "ShownPicture.h"
#include "StatusRecorder.h"
#include "platform/DropTarget.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

const QString kText = QStringLiteral("中文字幕");
// The subtitle on screen for the first 30 s; the text as bytes of the
// file's encoding.
QByteArray srt(const QByteArray &text)
{
    return "1\r\n00:00:00,000 --> 00:00:30,000\r\n" + text + "\r\n\r\n";
}
const QByteArray kGb18030 = QByteArray::fromHex("d6d0cec4d7d6c4bb");

// Bright pixels in the lower half of the picture: the video is a dark grey
// field, the subtitle white letters.
int subtitlePixels(QWidget *video)
{
    const QImage picture = ShownPicture(video);
    int count = 0;
    for (int y = picture.height() / 2; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count;
        }
    return count;
}

QString writeVideo(const QTemporaryDir &dir, const QString &name)
{
    MediaFixtures::Y4mSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 30;
    spec.bars = {QColor(48, 48, 48)};
    const QString path = dir.filePath(name);
    return MediaFixtures::writeY4m(path, spec) ? path : QString();
}

} // namespace

class TestSubtitles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileBesideTheVideo_data();
    void fileBesideTheVideo();
    void droppedOnTheWindow();
    void embeddedTrack();

private:
    QWidget *play(ProgramFixture &fixture, const QString &clip);
};

void TestSubtitles::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

QWidget *TestSubtitles::play(ProgramFixture &fixture, const QString &clip)
{
    MainWindow *w = fixture.start();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    MediaPlayerEngineAccess::setVideoSurfaceKind(*w->播放器, VideoSurfaceKind::Software);
    StatusRecorder rec(w);
    OpenMedia(clip);
    if (!rec.waitForPlayState(wmppsPlaying, 15000))
        return nullptr;
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*w->播放器);
    // The picture is up (a dark field), read in its upper middle: it keeps its
    // shape, so the area's sides may be black bars.
    const auto lit = [video] {
        const QImage picture = ShownPicture(video);
        return picture.pixelColor(picture.width() / 2, picture.height() / 4).red() > 20;
    };
    if (!video || !QTest::qWaitFor(lit, 5000))
        return nullptr;
    return video;
}

void TestSubtitles::fileBesideTheVideo_data()
{
    QTest::addColumn<QString>("subtitleName");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("UTF-8") << "film.srt" << srt(kText.toUtf8());
    QTest::newRow("UTF-8 with a signature, language tag") << "film.zh.srt" << srt("\xEF\xBB\xBF" + kText.toUtf8());
    QTest::newRow("GB18030") << "film.chs.srt" << srt(kGb18030);
    QTest::newRow("none") << QString() << QByteArray();
    QTest::newRow("another film's") << "other.srt" << srt(kText.toUtf8());
}

void TestSubtitles::fileBesideTheVideo()
{
    QFETCH(QString, subtitleName);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString clip = writeVideo(dir, QStringLiteral("film.y4m"));
    QVERIFY(!clip.isEmpty());
    if (!subtitleName.isEmpty())
        QVERIFY(MediaFixtures::writeBytes(dir.filePath(subtitleName), content));
    const bool shown = subtitleName.startsWith(QLatin1String("film"));

    ProgramFixture fixture;
    QWidget *video = play(fixture, clip);
    QVERIFY(video);
    MediaPlayer *player = fixture.window()->播放器;
    if (shown) {
        QVERIFY2(QTest::qWaitFor([&] { return subtitlePixels(video) > 30; }, 10000),
            qPrintable(QString::number(subtitlePixels(video))));
        // Read as Chinese, whatever the file's encoding.
        QCOMPARE(MediaPlayerEngineAccess::property(*player, "sub-text").toString(), kText);
    } else {
        QTest::qWait(1500);
        QCOMPARE(subtitlePixels(video), 0);
        QCOMPARE(MediaPlayerEngineAccess::property(*player, "sub-text").toString(), QString());
    }
    fixture.stop();
}

void TestSubtitles::droppedOnTheWindow()
{
    QTemporaryDir dir;
    const QString clip = writeVideo(dir, QStringLiteral("movie.y4m"));
    const QString subtitle = dir.filePath(QStringLiteral("字幕 下载.srt"));
    QVERIFY(MediaFixtures::writeBytes(subtitle, srt(kGb18030)));
    const QString song = dir.filePath(QStringLiteral("song.wav"));
    QVERIFY(MediaFixtures::writeWav(song, {}));

    ProgramFixture fixture;
    QWidget *video = play(fixture, clip);
    QVERIFY(video);
    MainWindow *w = fixture.window();
    QTest::qWait(1000);
    QCOMPARE(subtitlePixels(video), 0);

    // Dropped: shown at once, and not a playlist entry.
    emit w->拖放对象->filesDropped(subtitle + QStringLiteral("\r\n"));
    QVERIFY2(QTest::qWaitFor([&] { return subtitlePixels(video) > 30; }, 10000),
        qPrintable(QString::number(subtitlePixels(video))));
    QCOMPARE(MediaPlayerEngineAccess::property(*w->播放器, "sub-text").toString(), kText);
    QCOMPARE(w->超级列表框1->topLevelItemCount(), 0);

    // With other files: those go to the playlist as before.
    emit w->拖放对象->filesDropped(song + QStringLiteral("\r\n") + subtitle + QStringLiteral("\r\n"));
    QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 1);
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), song);

    // With no video open a subtitle file is a playlist entry as any other.
    w->按钮_停止->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsStopped));
    emit w->拖放对象->filesDropped(subtitle + QStringLiteral("\r\n"));
    QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 2);
    QCOMPARE(w->超级列表框1->topLevelItem(1)->text(0), subtitle);
    fixture.stop();
}

void TestSubtitles::embeddedTrack()
{
    // A Matroska file with the video and a default subtitle track, muxed by
    // FFmpeg from the test's own video and subtitle file.
    QTemporaryDir dir;
    const QString source = writeVideo(dir, QStringLiteral("source.y4m"));
    const QString subtitle = dir.filePath(QStringLiteral("track.srt"));
    QVERIFY(MediaFixtures::writeBytes(subtitle, srt(kText.toUtf8())));
    const QString clip = dir.filePath(QStringLiteral("muxed.mkv"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), source, QStringLiteral("-i"), subtitle,
            QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-c:s"), QStringLiteral("srt"),
            QStringLiteral("-disposition:s:0"), QStringLiteral("default"), clip});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    QFile::remove(subtitle); // nothing beside the file
    QFile::remove(source);

    ProgramFixture fixture;
    QWidget *video = play(fixture, clip);
    QVERIFY(video);
    QVERIFY2(QTest::qWaitFor([&] { return subtitlePixels(video) > 30; }, 10000),
        qPrintable(QString::number(subtitlePixels(video))));
    QCOMPARE(MediaPlayerEngineAccess::property(*fixture.window()->播放器, "sub-text").toString(), kText);
    fixture.stop();
}

QTEST_MAIN(TestSubtitles)
#include "tst_subtitles.moc"
