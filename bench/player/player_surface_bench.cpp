// Shows a MediaPlayer in a window, plays a file with a chosen video surface
// and reports the process CPU time used while it plays; optionally saves a
// screenshot of the window. Run under a real display or Xvfb:
//
//   player_surface_bench FILE [--surface gl|sw|sw-image|auto] [--size WxH]
//                        [--seconds N] [--shot PATH] [--shot-after S]
//                        [--fullscreen] [--no-share]
//
// Prints one line: surface, renderer, window size, seconds measured, CPU
// seconds (user+system) and CPU percent of one core. sw-image is the
// software surface painting its image through Qt where it would otherwise
// put its frames into the X server's shared memory.
#include "platform/player/MediaPlayer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "platform/player/SwVideoSurface.h"
#include "platform/player/VideoSurface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <sys/resource.h>

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    // As the program's entry does; "--no-share" leaves it out to see the
    // surface survive the loss of its context.
    bool share = true;
    for (int i = 1; i < argc; ++i)
        share = share && QByteArray(argv[i]) != "--no-share";
    if (share)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "media to play");
    parser.addOption({"surface", "gl, sw, sw-image or auto", "kind", "auto"});
    parser.addOption({"size", "window size", "WxH", "1280x720"});
    parser.addOption({"seconds", "seconds to measure", "n", "10"});
    parser.addOption({"shot", "screenshot file", "path"});
    parser.addOption({"shot-after", "seconds before the screenshot", "s", "2"});
    parser.addOption({"fullscreen", "enter full screen after a second of playing"});
    parser.addOption({"no-share", "without Qt::AA_ShareOpenGLContexts"});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(1);

    const QStringList size = parser.value("size").split('x');
    MediaPlayer player;
    player.resize(size.value(0).toInt(), size.value(1).toInt());
    player.setWindowTitle("player bench");
    const QString surface = parser.value("surface");
    if (surface == "gl")
        MediaPlayerEngineAccess::setVideoSurfaceKind(player, VideoSurfaceKind::OpenGL);
    else if (surface == "sw" || surface == "sw-image")
        MediaPlayerEngineAccess::setVideoSurfaceKind(player, VideoSurfaceKind::Software);
    SwVideoSurface::setSharedMemoryAllowed(surface != "sw-image");
    player.show();
    player.settings()->setAutoStart(true);
    player.setURL(parser.positionalArguments().first());
    if (parser.isSet("fullscreen"))
        QTimer::singleShot(1000, &player, [&player] { player.setFullScreen(true); });

    const double measureSeconds = parser.value("seconds").toDouble();
    QElapsedTimer clock;
    double cpuAtStart = 0;
    // Measure from the first second of playing on, to leave start-up out.
    QObject::connect(&player, &MediaPlayer::StatusChange, &player, [&] {
        if (player.playState() != wmppsPlaying || clock.isValid())
            return;
        QTimer::singleShot(1000, &player, [&] {
            clock.start();
            cpuAtStart = cpuSeconds();
            QTimer::singleShot(int(measureSeconds * 1000), &app, [&] {
                const double wall = clock.elapsed() / 1000.0;
                const double cpu = cpuSeconds() - cpuAtStart;
                const VideoSurfaceKind kind = MediaPlayerEngineAccess::videoSurfaceKind(player);
                const auto count = [&player](const char *name) {
                    return MediaPlayerEngineAccess::property(player, name).toLongLong();
                };
                std::printf("surface=%s renderer=\"%s\" size=%dx%d seconds=%.1f cpu=%.2f cpu%%=%.0f state=%d "
                            "dropped=%lld decoder-dropped=%lld\n",
                    kind == VideoSurfaceKind::OpenGL         ? "gl"
                        : kind == VideoSurfaceKind::Software ? "sw"
                                                             : "none",
                    qPrintable(probeOpenGLRenderer()), player.width(), player.height(), wall, cpu, 100.0 * cpu / wall,
                    player.playState(), count("frame-drop-count"), count("decoder-frame-drop-count"));
                std::fflush(stdout);
                app.quit();
            });
        });
    });
    if (parser.isSet("shot")) {
        const QString path = parser.value("shot");
        QTimer::singleShot(int(parser.value("shot-after").toDouble() * 1000), &player, [&player, path] {
            QScreen *screen = QGuiApplication::primaryScreen();
            const QPixmap shot = screen->grabWindow(0);
            std::printf("screenshot %s: %s\n", qPrintable(path), shot.save(path) ? "saved" : "FAILED");
            std::fflush(stdout);
        });
    }
    QTimer::singleShot(int((measureSeconds + 30) * 1000), &app, [&app] {
        std::printf("gave up: playback did not start\n");
        app.exit(2);
    });
    return app.exec();
}
