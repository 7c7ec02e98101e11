// The picture itself: video played through the program into each kind of
// video surface, on a real X server (this test runs under its own Xvfb),
// read back from the surface widget. The bars of the test video must stand
// where they are, in their colours, at the window's size, after a resize,
// in full screen and back, and the surface must go black when the media
// stops or when media without a picture follows. The picture keeps its shape
// in any area: a disc stays round, black bars fill the rest. The pictures
// are read from the X server, as the user sees them: the software surface
// puts them into a window of its own through shared memory, where the
// server offers it (Xvfb does), or paints them as an image (the fallback).
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "GraphicsDriver.h"
#include "MediaFixtures.h"
#include "OpenAndPlay.h"
#include "ProgramFixture.h"
#include "ShownPicture.h"
#include "StatusRecorder.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "platform/player/SwVideoSurface.h"
#include "platform/player/XShmOutput.h"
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

// Where a picture of this size lies in an area that it fills keeping its
// shape (only shrunk, never enlarged, unless stretched), centred.
QRectF fitted(QSizeF picture, QSizeF area, bool stretch = true)
{
    double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    if (!stretch)
        scale = std::min(scale, 1.0);
    const QSizeF shown = picture * scale;
    return QRectF(QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown);
}

// The colours at the middles of the four bars of the test video (64×48,
// the fixture's size), as the widget paints them.
QList<QColor> barColours(QWidget *video)
{
    const QImage picture = ShownPicture(video);
    if (picture.isNull())
        return {};
    const QRectF shown = fitted(QSizeF(64, 48), picture.size());
    QList<QColor> colours;
    for (int i = 0; i < kBars.size(); ++i) {
        const int x = int(shown.left() + (i + 0.5) * shown.width() / kBars.size());
        colours << picture.pixelColor(x, picture.height() / 2);
    }
    return colours;
}

// The extent of the pixels brighter than a level along the middle row
// (horizontal) or the middle column; empty when there is none.
struct Extent {
    int first = -1;
    int last = -2;
    int length() const { return last - first + 1; }
    double middle() const { return (first + last + 1) / 2.0; }
};

Extent brighterThan(const QImage &image, int level, Qt::Orientation along)
{
    Extent e;
    const int n = along == Qt::Horizontal ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QColor c = along == Qt::Horizontal ? image.pixelColor(i, image.height() / 2)
                                                 : image.pixelColor(image.width() / 2, i);
        if (qGray(c.rgb()) > level) {
            if (e.first < 0)
                e.first = i;
            e.last = i;
        }
    }
    return e;
}

// The disc picture as shown: the picture's extent (grey or white, the rest
// black) and the disc's (white), across and down the middle.
struct DiscReading {
    QSize area;
    Extent pictureAcross, pictureDown, discAcross, discDown;
    QString text() const
    {
        return QStringLiteral("area %1x%2, picture %3..%4 x %5..%6, disc %7..%8 x %9..%10")
            .arg(area.width())
            .arg(area.height())
            .arg(pictureAcross.first)
            .arg(pictureAcross.last)
            .arg(pictureDown.first)
            .arg(pictureDown.last)
            .arg(discAcross.first)
            .arg(discAcross.last)
            .arg(discDown.first)
            .arg(discDown.last);
    }
};

DiscReading readDisc(QWidget *video)
{
    const QImage image = ShownPicture(video);
    return {image.size(), brighterThan(image, 64, Qt::Horizontal), brighterThan(image, 64, Qt::Vertical),
        brighterThan(image, 192, Qt::Horizontal), brighterThan(image, 192, Qt::Vertical)};
}

bool within(double measured, double expected)
{
    // Scaling filters soften the edges by a pixel or two.
    return qAbs(measured - expected) <= std::max(4.0, 0.03 * expected);
}

// The picture stands where and as large as keeping its shape puts it, and
// the disc in it is round and centred.
bool showsTheDisc(QWidget *video, QSize picture, double disc, bool stretch)
{
    const DiscReading r = readDisc(video);
    const QRectF shown = fitted(picture, r.area, stretch);
    const double diameter = disc * std::min(picture.width(), picture.height()) * shown.width() / picture.width();
    return within(r.pictureAcross.first, shown.left()) && within(r.pictureAcross.length(), shown.width())
        && within(r.pictureDown.first, shown.top()) && within(r.pictureDown.length(), shown.height())
        && within(r.discAcross.length(), diameter) && within(r.discDown.length(), diameter)
        && within(r.discAcross.middle(), shown.center().x()) && within(r.discDown.middle(), shown.center().y());
}

bool showsTheBars(QWidget *video)
{
    const QList<QColor> colours = barColours(video);
    if (colours.size() != kBars.size())
        return false;
    for (int i = 0; i < kBars.size(); ++i)
        if (!near(colours[i], kBars[i]))
            return false;
    return true;
}

bool isBlack(QWidget *video)
{
    const QList<QColor> colours = barColours(video);
    if (colours.size() != kBars.size())
        return false;
    for (const QColor &c : colours)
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

// The software surface goes the way the row asks for; the default (shared
// memory where the server offers it) again when the returned guard goes.
auto chooseSoftwarePath(bool sharedMemory)
{
    SwVideoSurface::setSharedMemoryAllowed(sharedMemory);
    return qScopeGuard([] { SwVideoSurface::setSharedMemoryAllowed(true); });
}

// The surface took the way asked for: its own native window, which Qt does
// not paint, for shared memory where the X server offers it; Qt's painting
// otherwise.
bool tookThePath(QWidget *video, VideoSurfaceKind kind, bool sharedMemory)
{
    sharedMemory = sharedMemory && XShmOutput::available();
    if (kind != VideoSurfaceKind::Software)
        return !sharedMemory;
    auto *surface = qobject_cast<SwVideoSurface *>(video);
    if (!surface || surface->usesSharedMemory() != sharedMemory)
        return false;
    return !sharedMemory
        || (video->internalWinId() != 0 && video->testAttribute(Qt::WA_PaintOnScreen) && !video->paintEngine());
}

} // namespace

class TestVideoSurface : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { KeepGraphicsDriverLoaded(); }
    void pictureFollowsTheWindow_data();
    void pictureFollowsTheWindow();
    void pictureKeepsItsShape_data();
    void pictureKeepsItsShape();
    void mediaWithoutPictureLeavesTheAreaBlack_data();
    void mediaWithoutPictureLeavesTheAreaBlack();
    void framesFollowOneAnother();
    void pausedPictureComesBackWhenUncovered_data();
    void pausedPictureComesBackWhenUncovered();
};

void TestVideoSurface::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Xvfb offers shared memory unless told not to (a second run of this
    // test starts it so, and says so).
    QCOMPARE(XShmOutput::available(), !qEnvironmentVariableIsSet("VEKO_TEST_X_WITHOUT_SHM"));
}

void TestVideoSurface::pictureFollowsTheWindow_data()
{
    QTest::addColumn<VideoSurfaceKind>("kind");
    QTest::addColumn<bool>("sharedMemory");
    QTest::newRow("software, shared memory") << VideoSurfaceKind::Software << true;
    QTest::newRow("software, image") << VideoSurfaceKind::Software << false;
    QTest::newRow("OpenGL") << VideoSurfaceKind::OpenGL << false;
}

void TestVideoSurface::pictureFollowsTheWindow()
{
    QFETCH(VideoSurfaceKind, kind);
    QFETCH(bool, sharedMemory);
    const auto restore = chooseSoftwarePath(sharedMemory);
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
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QCOMPARE(MediaPlayerEngineAccess::videoSurfaceKind(*player), kind);
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    QVERIFY(tookThePath(video, kind, sharedMemory));

    // The picture fills the player (stretched to fit), bars in place.
    QCOMPARE(video->size(), player->size());
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 15000);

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
    QVERIFY(tookThePath(video, kind, sharedMemory));

    // Stopped: black.
    State.PlayerControls->stop();
    QTRY_VERIFY2_WITH_TIMEOUT(isBlack(video), qPrintable(describe(video)), 5000);
}

void TestVideoSurface::pictureKeepsItsShape_data()
{
    QTest::addColumn<VideoSurfaceKind>("kind");
    QTest::addColumn<bool>("sharedMemory");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("stretch");
    const QList<std::tuple<const char *, VideoSurfaceKind, bool>> kinds{
        {"software", VideoSurfaceKind::Software, true}, {"OpenGL", VideoSurfaceKind::OpenGL, false}};
    for (const auto &[name, kind, shm] : kinds) {
        QTest::addRow("%s, 4:3 stretched", name) << kind << shm << QSize(160, 120) << true;
        QTest::addRow("%s, portrait stretched", name) << kind << shm << QSize(72, 128) << true;
        QTest::addRow("%s, 16:9 stretched", name) << kind << shm << QSize(160, 90) << true;
        QTest::addRow("%s, 4:3 not stretched", name) << kind << shm << QSize(160, 120) << false;
    }
    // The image the engine letterboxes is the same on the way through Qt.
    QTest::newRow("software image, portrait stretched")
        << VideoSurfaceKind::Software << false << QSize(72, 128) << true;
}

void TestVideoSurface::pictureKeepsItsShape()
{
    QFETCH(VideoSurfaceKind, kind);
    QFETCH(bool, sharedMemory);
    QFETCH(QSize, picture);
    QFETCH(bool, stretch);
    const auto restore = chooseSoftwarePath(sharedMemory);
    constexpr double disc = 0.8;
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("disc.y4m"));
    MediaFixtures::Y4mSpec spec;
    spec.width = picture.width();
    spec.height = picture.height();
    spec.disc = disc;
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeY4m(clip, spec));

    // A 16:9 video area; the screen (1280×1024) is 5:4.
    MediaPlayer player;
    player.resize(640, 360);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    MediaPlayerEngineAccess::setVideoSurfaceKind(player, kind);
    player.setStretchToFit(stretch);
    player.setURL(clip);
    player.controls()->play();
    QVERIFY(QTest::qWaitFor([&] { return player.playState() == wmppsPlaying; }, 15000));
    QWidget *video = MediaPlayerEngineAccess::videoWidget(player);
    QVERIFY(video);
    QVERIFY(tookThePath(video, kind, sharedMemory));
    QCOMPARE(video->size(), QSize(640, 360));
    QVERIFY2(QTest::qWaitFor([&] { return showsTheDisc(video, picture, disc, stretch); }, 5000),
        qPrintable(readDisc(video).text()));

    player.setFullScreen(true);
    QVERIFY(QTest::qWaitFor([&] { return video->size() == video->screen()->size(); }, 5000));
    QVERIFY2(QTest::qWaitFor([&] { return showsTheDisc(video, picture, disc, stretch); }, 5000),
        qPrintable(readDisc(video).text()));
    player.setFullScreen(false);
    QVERIFY(QTest::qWaitFor([&] { return video->size() == QSize(640, 360); }, 5000));
    QVERIFY2(QTest::qWaitFor([&] { return showsTheDisc(video, picture, disc, stretch); }, 5000),
        qPrintable(readDisc(video).text()));
}

void TestVideoSurface::mediaWithoutPictureLeavesTheAreaBlack_data()
{
    pictureFollowsTheWindow_data();
}

void TestVideoSurface::mediaWithoutPictureLeavesTheAreaBlack()
{
    QFETCH(VideoSurfaceKind, kind);
    QFETCH(bool, sharedMemory);
    const auto restore = chooseSoftwarePath(sharedMemory);
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("bars.y4m"));
    const QString music = media.filePath(QStringLiteral("tone.wav"));
    MediaFixtures::Y4mSpec spec;
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeY4m(clip, spec));
    MediaFixtures::WavSpec tone;
    tone.seconds = 30;
    QVERIFY(MediaFixtures::writeWav(music, tone));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MediaPlayer *player = w->播放器;
    MediaPlayerEngineAccess::setVideoSurfaceKind(*player, kind);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    QVERIFY2(QTest::qWaitFor([&] { return showsTheBars(video); }, 5000), qPrintable(describe(video)));
    QVERIFY(player->hasVideo());

    // Music opened while the video plays: no frame of the video stays.
    rec.clear();
    QVERIFY(OpenAndWaitForPlaying(rec, music));
    QVERIFY(!player->hasVideo());
    QVERIFY2(QTest::qWaitFor([&] { return isBlack(video); }, 5000), qPrintable(describe(video)));
    QTest::qWait(500);
    QVERIFY2(isBlack(video), qPrintable(describe(video)));
    QCOMPARE(player->playState(), int(wmppsPlaying));

    // And a video after it is shown again.
    rec.clear();
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QVERIFY2(QTest::qWaitFor([&] { return showsTheBars(video); }, 5000), qPrintable(describe(video)));
    QVERIFY(player->hasVideo());
}

// The frames of the file follow one another in the surface's X window (red,
// then blue), put there through shared memory.
void TestVideoSurface::framesFollowOneAnother()
{
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("red-then-blue.y4m"));
    QVERIFY(MediaFixtures::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=red:s=64x48:r=25:d=4"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("color=c=blue:s=64x48:r=25:d=30"), QStringLiteral("-filter_complex"),
        QStringLiteral("[0][1]concat=n=2:v=1,format=yuv420p"), QStringLiteral("-f"), QStringLiteral("yuv4mpegpipe"),
        clip}));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MediaPlayer *player = w->播放器;
    MediaPlayerEngineAccess::setVideoSurfaceKind(*player, VideoSurfaceKind::Software);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    QVERIFY(tookThePath(video, VideoSurfaceKind::Software, true));
    const auto middle = [video] {
        const QImage picture = ShownPicture(video);
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(near(middle(), Qt::red), qPrintable(middle().name()), 15000);
    QTRY_VERIFY2_WITH_TIMEOUT(near(middle(), Qt::blue), qPrintable(middle().name()), 15000);
    QCOMPARE(player->playState(), int(wmppsPlaying));
}

void TestVideoSurface::pausedPictureComesBackWhenUncovered_data()
{
    pictureFollowsTheWindow_data();
}

// A window over the paused picture and away again: the X server has not kept
// what was under it (Xvfb keeps no backing store), so the surface draws its
// last frame again when its window is exposed.
void TestVideoSurface::pausedPictureComesBackWhenUncovered()
{
    QFETCH(VideoSurfaceKind, kind);
    QFETCH(bool, sharedMemory);
    const auto restore = chooseSoftwarePath(sharedMemory);
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("bars.y4m"));
    MediaFixtures::Y4mSpec spec;
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeY4m(clip, spec));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MediaPlayer *player = w->播放器;
    MediaPlayerEngineAccess::setVideoSurfaceKind(*player, kind);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, clip));
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    QVERIFY(tookThePath(video, kind, sharedMemory));
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 15000);
    State.PlayerControls->pause();
    QTRY_COMPARE(player->playState(), int(wmppsPaused));

    // A grey window over the whole picture.
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setPalette(QPalette(Qt::gray));
    cover.setAutoFillBackground(true);
    cover.setGeometry(QRect(video->mapToGlobal(QPoint(0, 0)), video->size()).adjusted(-10, -10, 10, 10));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTRY_VERIFY2_WITH_TIMEOUT(!showsTheBars(video), qPrintable(describe(video)), 5000);
    cover.hide();
    QTRY_VERIFY2_WITH_TIMEOUT(showsTheBars(video), qPrintable(describe(video)), 5000);
    QCOMPARE(player->playState(), int(wmppsPaused));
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
