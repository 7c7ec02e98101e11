// Hardware decoding: asked for only where the OpenGL surface renders, and
// never in the way of playing. This machine has no GPU (OpenGL is a CPU
// rasteriser under Xvfb), so what can be seen here is the fallback: the
// engine is told "auto-safe", finds no hardware decoder, decodes on the CPU
// and the H.264 clip plays with its picture. The software surface keeps
// decoding on the CPU from the start.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "GraphicsDriver.h"
#include "MediaFixtures.h"
#include "OpenAndPlay.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "ui/MainWindow.h"

Q_DECLARE_METATYPE(VideoSurfaceKind)

class TestHwDecode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { KeepGraphicsDriverLoaded(); }
    void decodesWhateverTheSurface_data();
    void decodesWhateverTheSurface();

private:
    QTemporaryDir m_media;
    QString m_clip;
};

void TestHwDecode::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_clip = m_media.filePath(QStringLiteral("clip.mp4"));
    QString words;
    QVERIFY2(MediaFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-c:v",
                                          "libx264", "-pix_fmt", "yuv420p", m_clip},
                 &words),
        qPrintable(words));
}

void TestHwDecode::decodesWhateverTheSurface_data()
{
    QTest::addColumn<VideoSurfaceKind>("kind");
    QTest::addColumn<QString>("asked");
    QTest::newRow("software surface") << VideoSurfaceKind::Software << QStringLiteral("no");
    QTest::newRow("OpenGL surface") << VideoSurfaceKind::OpenGL << QStringLiteral("auto-safe");
}

void TestHwDecode::decodesWhateverTheSurface()
{
    QFETCH(VideoSurfaceKind, kind);
    QFETCH(QString, asked);

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MediaPlayer *player = w->播放器;
    MediaPlayerEngineAccess::setVideoSurfaceKind(*player, kind);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, m_clip));
    QCOMPARE(MediaPlayerEngineAccess::videoSurfaceKind(*player), kind);
    QCOMPARE(MediaPlayerEngineAccess::property(*player, "hwdec").toString(), asked);

    // Frames are decoded and shown: the frame counter passes one second's
    // worth while the position moves on.
    QTRY_VERIFY_WITH_TIMEOUT(MediaPlayerEngineAccess::property(*player, "estimated-frame-number").toInt() > 25, 15000);
    QVERIFY(player->hasVideo());
    // Without a GPU no hardware decoder is in use ("no", or nothing while
    // the engine has not said).
    const QString current = MediaPlayerEngineAccess::property(*player, "hwdec-current").toString();
    QVERIFY2(current.isEmpty() || current == QLatin1String("no"), qPrintable(current));
}

int main(int argc, char *argv[])
{
    // As the program sets it where a GPU renders (the OpenGL surface keeps
    // its context when it moves to the full-screen window).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestHwDecode test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hwdecode.moc"
