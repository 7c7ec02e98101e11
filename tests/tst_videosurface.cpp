// The picture itself: video played through the program into each kind of
// video surface, on a real X server (this test runs under its own Xvfb),
// read back from the surface widget. The bars of the test video must stand
// where they are, in their colours, at the window's size, after a resize,
// in full screen and back, and the surface must go black when the media
// stops.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

Q_DECLARE_METATYPE(VideoSurfaceKind)

namespace {

const QList<QColor> kBars{Qt::red, Qt::green, Qt::blue, Qt::white};

bool near(QColor a, QColor b)
{
    // Limited-range YUV 4:2:0 and back: a few steps off in each channel.
    constexpr int tolerance = 48;
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The colours at the middles of the four bars, as the widget paints them.
QList<QColor> barColours(QWidget *video)
{
    const QImage picture = video->grab().toImage();
    QList<QColor> colours;
    for (int i = 0; i < kBars.size(); ++i) {
        const int x = int((i + 0.5) * picture.width() / kBars.size());
        colours << picture.pixelColor(x, picture.height() / 2);
    }
    return colours;
}

bool showsTheBars(QWidget *video)
{
    const QList<QColor> colours = barColours(video);
    for (int i = 0; i < kBars.size(); ++i)
        if (!near(colours[i], kBars[i]))
            return false;
    return true;
}

bool isBlack(QWidget *video)
{
    for (const QColor &c : barColours(video))
        if (!near(c, Qt::black))
            return false;
    return true;
}

QString describe(QWidget *video)
{
    QStringList parts;
    for (const QColor &c : barColours(video))
        parts << c.name();
    return QStringLiteral("%1x%2: %3").arg(video->width()).arg(video->height()).arg(parts.join(u' '));
}

} // namespace

// Keeps Mesa's driver loaded until the process ends. It is otherwise
// unloaded with the last OpenGL context, before the leak checker of the
// sanitizer build looks, which then cannot name the library its findings
// come from (and they cannot be told apart from the program's own).
void keepGraphicsDriverLoaded()
{
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
}

class TestVideoSurface : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { keepGraphicsDriverLoaded(); }
    void pictureFollowsTheWindow_data();
    void pictureFollowsTheWindow();
};

void TestVideoSurface::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestVideoSurface::pictureFollowsTheWindow_data()
{
    QTest::addColumn<VideoSurfaceKind>("kind");
    QTest::newRow("software") << VideoSurfaceKind::Software;
    QTest::newRow("OpenGL") << VideoSurfaceKind::OpenGL;
}

void TestVideoSurface::pictureFollowsTheWindow()
{
    QFETCH(VideoSurfaceKind, kind);
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("bars.y4m"));
    MediaFixtures::Y4mSpec spec;
    spec.bars = kBars;
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeY4m(clip, spec));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MediaPlayer *player = w->播放器;
    MediaPlayerEngineAccess::setVideoSurfaceKind(*player, kind);
    StatusRecorder rec(w);
    OpenMedia(clip);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(MediaPlayerEngineAccess::videoSurfaceKind(*player), kind);
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);

    // The picture fills the player (stretched to fit), bars in place.
    QCOMPARE(video->size(), player->size());
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 5000);

    // A larger window: the picture is drawn again at the new size.
    w->resize(w->width() + 300, w->height() + 200);
    QTRY_VERIFY_WITH_TIMEOUT(video->size() == player->size() && player->width() > 600, 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 5000);

    // Full screen and back: the same surface goes along and keeps playing.
    player->setFullScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(video->window() != w && video->width() == video->screen()->size().width(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 5000);
    player->setFullScreen(false);
    QTRY_VERIFY_WITH_TIMEOUT(video->window() == w && video->size() == player->size(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 5000);
    QCOMPARE(player->playState(), int(wmppsPlaying));

    // Stopped: black.
    State.PlayerControls->stop();
    QTRY_VERIFY2_WITH_TIMEOUT(isBlack(video), qPrintable(describe(video)), 5000);
}

int main(int argc, char *argv[])
{
    // As the program sets it where a GPU renders: the OpenGL surface keeps
    // its context when it moves to the full-screen window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestVideoSurface test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_videosurface.moc"
