// The picture under the user's hand, on a real X server (this test runs
// under its own Xvfb), read back from the video surface: the shape chosen in
// the 显 示 menu (the media's own, 4:3, 16:9) in the window and in full
// screen, messages in the picture, and the video area's context menu over
// the window and over the full-screen window.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "ShownPicture.h"
#include "XPointer.h"
#include "StatusRecorder.h"
#include "app/KeyControls.h"
#include "app/VideoMenu.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/Seeking.h"
#include "ui/MainWindow.h"

namespace {

// Where a picture of this shape lies in the area, as large as fits, centred.
QRectF fitted(double ratio, QSizeF area)
{
    const double scale = std::min(area.width() / ratio, area.height());
    const QSizeF shown(ratio * scale, scale);
    return QRectF(QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown);
}

struct Extent {
    int first = -1;
    int last = -2;
    int length() const { return last - first + 1; }
};

// The pixels brighter than black bars along the middle row or column.
Extent pictureExtent(const QImage &image, Qt::Orientation along)
{
    Extent e;
    const int n = along == Qt::Horizontal ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QColor c = along == Qt::Horizontal ? image.pixelColor(i, image.height() / 2)
                                                 : image.pixelColor(image.width() / 2, i);
        if (qGray(c.rgb()) > 64) {
            if (e.first < 0)
                e.first = i;
            e.last = i;
        }
    }
    return e;
}

bool within(double measured, double expected)
{
    return qAbs(measured - expected) <= std::max(4.0, 0.03 * expected);
}

QString describe(QWidget *video)
{
    const QImage image = ShownPicture(video);
    const Extent across = pictureExtent(image, Qt::Horizontal);
    const Extent down = pictureExtent(image, Qt::Vertical);
    return QStringLiteral("area %1x%2, picture %3..%4 x %5..%6")
        .arg(image.width())
        .arg(image.height())
        .arg(across.first)
        .arg(across.last)
        .arg(down.first)
        .arg(down.last);
}

// The picture has the shape, as large as the area allows, with bars.
bool showsShape(QWidget *video, double ratio)
{
    const QImage image = ShownPicture(video);
    const QRectF shown = fitted(ratio, image.size());
    const Extent across = pictureExtent(image, Qt::Horizontal);
    const Extent down = pictureExtent(image, Qt::Vertical);
    return within(across.first, shown.left()) && within(across.length(), shown.width())
        && within(down.first, shown.top()) && within(down.length(), shown.height());
}

// Pixels that differ clearly between two grabs of the same size.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 60)
                ++n;
    return n;
}

// A right-click in the middle of the widget, through its window as the
// window system delivers it (the window makes the context menu event).
void rightClick(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at);
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void shapeChosenInTheMenu_data();
    void shapeChosenInTheMenu();
    void messagesShowInThePicture_data();
    void messagesShowInThePicture();
    void volumeMessageOnlyForTheUser();
    void contextMenuOverTheVideo();
    void mouseOverThePictureThroughX();

private:
    MainWindow *startPlaying(const QString &clip);

    QTemporaryDir m_media;
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<StatusRecorder> m_rec;
};

void TestPicture::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const QSize size : {QSize(160, 120), QSize(160, 90)}) {
        MediaFixtures::Y4mSpec spec;
        spec.width = size.width();
        spec.height = size.height();
        spec.disc = 0.8;
        spec.seconds = 60;
        QVERIFY(MediaFixtures::writeY4m(
            m_media.filePath(QStringLiteral("%1x%2.y4m").arg(size.width()).arg(size.height())), spec));
    }
}

void TestPicture::cleanup()
{
    m_rec.reset();
    if (m_fixture)
        m_fixture->stop();
    m_fixture.reset();
}

MainWindow *TestPicture::startPlaying(const QString &clip)
{
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    InstallKeyControls();
    InstallVideoMenu();
    MediaPlayerEngineAccess::setVideoSurfaceKind(*w->播放器, VideoSurfaceKind::Software);
    m_rec = std::make_unique<StatusRecorder>(w);
    OpenMedia(m_media.filePath(clip));
    if (!m_rec->waitForPlayState(wmppsPlaying, 15000))
        return nullptr;
    return w;
}

void TestPicture::shapeChosenInTheMenu_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("ratio");
    QTest::newRow("4:3 video, own shape") << "160x120.y4m"
                                          << "默认比例" << 4.0 / 3.0;
    QTest::newRow("4:3 video, 4:3") << "160x120.y4m"
                                    << "标准显示器" << 4.0 / 3.0;
    QTest::newRow("4:3 video, 16:9") << "160x120.y4m"
                                     << "宽屏显示器" << 16.0 / 9.0;
    QTest::newRow("16:9 video, own shape") << "160x90.y4m"
                                           << "默认比例" << 16.0 / 9.0;
    QTest::newRow("16:9 video, 4:3") << "160x90.y4m"
                                     << "标准显示器" << 4.0 / 3.0;
    QTest::newRow("16:9 video, 16:9") << "160x90.y4m"
                                      << "宽屏显示器" << 16.0 / 9.0;
}

void TestPicture::shapeChosenInTheMenu()
{
    QFETCH(QString, clip);
    QFETCH(QString, item);
    QFETCH(double, ratio);
    MainWindow *w = startPlaying(clip);
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    // From another choice to this one, so that each row sees a change.
    w->menuItem(item == QStringLiteral("宽屏显示器") ? QStringLiteral("标准显示器") : QStringLiteral("宽屏显示器"))
        ->trigger();
    w->menuItem(item)->trigger();
    QTRY_VERIFY2_WITH_TIMEOUT(showsShape(video, ratio), qPrintable(describe(video)), 5000);

    player->setFullScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(video->size() == video->screen()->size(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(showsShape(video, ratio), qPrintable(describe(video)), 5000);
    player->setFullScreen(false);
    QTRY_VERIFY_WITH_TIMEOUT(video->window() == w && video->size() == player->size(), 5000);

    // The choice lasts for the next media.
    OpenMedia(m_media.filePath(clip));
    QVERIFY(m_rec->waitForPlayState(wmppsPlaying, 15000));
    QTRY_VERIFY2_WITH_TIMEOUT(showsShape(video, ratio), qPrintable(describe(video)), 5000);
    QVERIFY(w->menuItem(item)->isChecked());
}

void TestPicture::messagesShowInThePicture_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("window") << false;
    QTest::newRow("full screen") << true;
}

void TestPicture::messagesShowInThePicture()
{
    QFETCH(bool, fullScreen);
    MainWindow *w = startPlaying(QStringLiteral("160x120.y4m"));
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    if (fullScreen) {
        player->setFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(video->size() == video->screen()->size(), 5000);
    }
    State.PlayerControls->pause();
    QTRY_COMPARE(player->playState(), int(wmppsPaused));
    QTRY_VERIFY_WITH_TIMEOUT(showsShape(video, 4.0 / 3.0), 5000);
    // The still picture without a message, once it has settled.
    QImage before;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage a = ShownPicture(video);
            QTest::qWait(300);
            before = ShownPicture(video);
            return differingPixels(a, before) == 0;
        }(),
        10000);

    // A seek by key: its message appears in the picture, then goes.
    QTest::keyClick(video, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(differingPixels(ShownPicture(video), before) > 50, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(differingPixels(ShownPicture(video), before) == 0, 8000);
    // The program's own changes show nothing: the volume reset of an open
    // went by without a message (the picture was clean before the key).
    QCOMPARE(player->playState(), int(wmppsPaused));
}

// Bright pixels in the top-left corner, where messages appear: on the black
// bar (some 30 pixels wide) beside a 4:3 picture in the wider video area.
int brightInTheCorner(QWidget *video)
{
    const QImage image = ShownPicture(video);
    int n = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 26; ++x)
            if (qGray(image.pixel(x, y)) > 180)
                ++n;
    return n;
}

void TestPicture::volumeMessageOnlyForTheUser()
{
    // The open resets the volume slider: no message for that.
    MainWindow *w = startPlaying(QStringLiteral("160x120.y4m"));
    QVERIFY(w);
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*w->播放器);
    QVERIFY(video);
    QTRY_VERIFY_WITH_TIMEOUT(showsShape(video, 4.0 / 3.0), 5000);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(brightInTheCorner(video), 0);
        QTest::qWait(100);
    }
    // The user's key: "音量 …" in the corner.
    QTest::keyClick(video, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(brightInTheCorner(video) > 10, 5000);
}

void TestPicture::contextMenuOverTheVideo()
{
    MainWindow *w = startPlaying(QStringLiteral("160x120.y4m"));
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);
    // A right-click as the window system delivers it, on the picture.
    rightClick(video);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu->objectName(), QStringLiteral("视频菜单"));
    QVERIFY(menu->findChild<QMenu *>(QStringLiteral("倍速")));
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Over the full-screen window as well, with the way out.
    player->setFullScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(video->size() == video->screen()->size(), 5000);
    rightClick(video);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *full = nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == QStringLiteral("全屏"))
            full = a;
    QVERIFY(full);
    QCOMPARE(full->text(), QStringLiteral("退出全屏\tEsc"));
    full->trigger();
    menu->close();
    QTRY_VERIFY(!player->fullScreen());
}

// The mouse over the picture as the X server delivers it, to the window under
// the pointer (the surface's own, where it has one): the wheel sets the
// volume, the right button opens the video menu, a double-click enters full
// screen and another leaves it.
void TestPicture::mouseOverThePictureThroughX()
{
    MainWindow *w = startPlaying(QStringLiteral("160x120.y4m"));
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    QWidget *video = MediaPlayerEngineAccess::videoWidget(*player);
    QVERIFY(video);

    const int volume = State.PlayerSettings->volume();
    QVERIFY(ClickThroughX(video, volume > 0 ? 5 : 4));
    QTRY_VERIFY(State.PlayerSettings->volume() != volume);

    QVERIFY(ClickThroughX(video, 3));
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("视频菜单"));
    QApplication::activePopupWidget()->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());

    QVERIFY(ClickThroughX(video, 1, 2));
    QTRY_VERIFY_WITH_TIMEOUT(player->fullScreen() && video->size() == video->screen()->size(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(showsShape(video, 4.0 / 3.0), 5000);
    QVERIFY(ClickThroughX(video, 1, 2));
    QTRY_VERIFY_WITH_TIMEOUT(!player->fullScreen() && video->window() == w, 5000);
    QCOMPARE(player->playState(), int(wmppsPlaying));
}

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
