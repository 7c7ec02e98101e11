// veko_bench: the program as its entry starts it (same application set-up,
// program state and main window), in a run directory given by the bench,
// then one scenario:
//
//   veko_bench play    --rundir D --file F [--surface auto|sw|gl] [--area WxH]
//                      [--seconds S] [--pause-after-ms N]
//   veko_bench timing  --rundir D --file F --seeks 12,3,16 [--surface ..] [--area WxH] [--choose-ms N]
//   veko_bench drop    --rundir D [--count N]
//   veko_bench history --rundir D [--iterations N]
//   veko_bench listedit --rundir D [--count N]
//   veko_bench renderer      (prints the OpenGL renderer the surface choice sees)
//
// The program reads no command line and no environment; only this bench
// executable does. Its engine finds no sound device in the bench (see
// run.sh) and so plays to its null audio output; "play" reports the output
// in use so that a run with a real one is seen.
#include "VekoBench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "platform/Fonts.h"
#include "platform/GlSharing.h"
#include "platform/RunDirectory.h"
#include "platform/player/MediaPlayer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "platform/player/VideoSurface.h"
#include "shell/ProgramState.h"
#include "app/Program.h"
#include "platform/QtTranslations.h"
#include "platform/desktop/SessionBus.h"
#include "ui/MainWindow.h"

namespace bench {

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void applySurfaceChoice(const Options &options)
{
    if (!Main)
        return;
    if (options.surface == QLatin1String("sw"))
        MediaPlayerEngineAccess::setVideoSurfaceKind(*Main->播放器, VideoSurfaceKind::Software);
    else if (options.surface == QLatin1String("gl"))
        MediaPlayerEngineAccess::setVideoSurfaceKind(*Main->播放器, VideoSurfaceKind::OpenGL);
}

void applyVideoArea(const Options &options)
{
    if (!Main || options.area.isEmpty())
        return;
    // The layout places the player from the client size: grow the window by
    // what the player lacks until it has the size (two rounds suffice).
    for (int round = 0; round < 4 && Main->播放器->size() != options.area; ++round) {
        const QSize lack = options.area - Main->播放器->size();
        Main->resize(Main->size() + lack);
        QCoreApplication::processEvents();
    }
}

} // namespace bench

namespace {

bench::Options parse(const QStringList &args)
{
    bench::Options o;
    o.mode = args.value(1);
    for (int i = 2; i + 1 < args.size(); i += 2) {
        const QString name = args.at(i), value = args.at(i + 1);
        if (name == QLatin1String("--rundir"))
            SetRunDirectory(value);
        else if (name == QLatin1String("--file"))
            o.file = value;
        else if (name == QLatin1String("--surface"))
            o.surface = value;
        else if (name == QLatin1String("--area"))
            o.area = QSize(value.section('x', 0, 0).toInt(), value.section('x', 1, 1).toInt());
        else if (name == QLatin1String("--seconds"))
            o.seconds = value.toDouble();
        else if (name == QLatin1String("--pause-after-ms"))
            o.pauseAfterMs = value.toInt();
        else if (name == QLatin1String("--seeks"))
            for (const QString &s : value.split(',', Qt::SkipEmptyParts))
                o.seeks << s.toInt();
        else if (name == QLatin1String("--choose-ms"))
            o.chooseMs = value.toInt();
        else if (name == QLatin1String("--count"))
            o.count = value.toInt();
        else if (name == QLatin1String("--iterations"))
            o.iterations = value.toInt();
    }
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program's entry (src/main.cpp) does, but for its command line.
    SetProgramIdentity();
    ShareOpenGLContextsWhereGpu();
    HoldOffSessionBusLaunch();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    InstallQtChineseTranslations();

    const bench::Options options = parse(QCoreApplication::arguments());
    if (options.mode == QLatin1String("renderer")) {
        bench::report(probeOpenGLRenderer());
        return 0;
    }
    // The scenario starts from the program's own event loop, once the
    // window RunProgram makes is up.
    QTimer::singleShot(0, qApp, [options] {
        if (options.mode == QLatin1String("play"))
            bench::runPlay(options);
        else if (options.mode == QLatin1String("timing"))
            bench::runTiming(options);
        else if (options.mode == QLatin1String("drop"))
            bench::runDrop(options);
        else if (options.mode == QLatin1String("history"))
            bench::runHistory(options);
        else if (options.mode == QLatin1String("listedit"))
            bench::runListEdit(options);
        else {
            std::fprintf(stderr, "veko_bench: unknown mode\n");
            QCoreApplication::exit(2);
        }
    });
    return RunProgram();
}
