// "play": opens the file through OpenMedia as the user's choice does and
// lets it play (the bench measures the CPU from outside); optionally presses
// 暂停. "timing": first picture after OpenMedia, then, paused, the picture
// after each press on 进度滑块条.
#include "VekoBench.h"
#include "XFrameWatch.h"

#include <QApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "platform/player/MediaPlayer.h"
#include "platform/player/MediaPlayerEngineAccess.h"
#include "app/EngineIntent.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/Seeking.h"

namespace bench {

namespace {

QString surfaceName()
{
    switch (MediaPlayerEngineAccess::videoSurfaceKind(*Main->播放器)) {
    case VideoSurfaceKind::OpenGL:
        return QStringLiteral("gl");
    case VideoSurfaceKind::Software:
        return QStringLiteral("sw");
    case VideoSurfaceKind::None:
        break;
    }
    return QStringLiteral("none");
}

QString engineText(const char *property)
{
    return MediaPlayerEngineAccess::property(*Main->播放器, property).toString();
}

// Milliseconds since this process was made (the fork of whoever started
// it, which the outside measurements count from), to 10 ms.
double msSinceProcessStart()
{
    std::ifstream in("/proc/self/stat");
    std::string text;
    std::getline(in, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) { }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks))
        return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6
        - double(startTicks) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// When 暂停 was pressed, from the process's start; -1 before.
double pausedAtMs = -1;

void finish()
{
    if (Main)
        Main->close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// Runs watch.waitFor on a thread of its own and hands the result to done on
// the GUI thread, which goes on painting meanwhile.
void watchAsync(
    FrameWatch *watch, std::function<bool(const Picture &)> test, int64_t notBefore, std::function<void(int64_t)> done)
{
    std::thread([watch, test = std::move(test), notBefore, done = std::move(done)] {
        const int64_t when = watch->waitFor(test, 15000, notBefore);
        QMetaObject::invokeMethod(
            qApp, [done, when] { done(when); }, Qt::QueuedConnection);
    }).detach();
}

// The x of a press on the slider that seeks to second target, or -1.
int pressXFor(QSlider *slider, int target)
{
    for (int x = 0; x < slider->width(); ++x) {
        if (SeekTarget(x, slider->width(), slider->maximum()) == target)
            return x;
    }
    return -1;
}

void pressSlider(QSlider *slider, int x)
{
    const QPointF local(x, slider->height() / 2.0);
    const QPointF global = slider->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &release);
}

struct TimingRun {
    Options options;
    FrameWatch watch;
    QStringList results;
    int nextSeek = 0;

    void seekNext()
    {
        if (!Main || nextSeek >= options.seeks.size()) {
            report(results.join(' '));
            finish();
            return;
        }
        const int target = options.seeks.at(nextSeek++);
        QSlider *slider = Main->进度滑块条;
        const int x = pressXFor(slider, target);
        if (x < 0) {
            results << QStringLiteral("seek_ms=NA");
            QTimer::singleShot(0, qApp, [this] { seekNext(); });
            return;
        }
        watch.drain();
        const Picture before = watch.grab();
        const int64_t t0 = monotonicNs();
        watchAsync(
            &watch, [before](const Picture &p) { return changedShare(before, p) * double(p.pixels.size()) >= 20; }, t0,
            [this, t0](int64_t shown) {
                results << QStringLiteral("seek_ms=%1").arg(shown < 0 ? -1.0 : double(shown - t0) / 1e6, 0, 'f', 1);
                QTimer::singleShot(500, qApp, [this] { seekNext(); });
            });
        pressSlider(slider, x);
    }
};

} // namespace

void runPlay(const Options &options)
{
    applyVideoArea(options);
    auto *clock = new QElapsedTimer;
    clock->start();
    QTimer::singleShot(300, qApp, [options] {
        if (!Main)
            return;
        applySurfaceChoice(options);
        OpenMedia(options.file);
        if (options.pauseAfterMs >= 0) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(Main->播放器, &MediaPlayer::StatusChange, qApp, [options, connection] {
                if (!Main || Main->播放器->playState() != wmppsPlaying)
                    return;
                QObject::disconnect(*connection);
                QTimer::singleShot(options.pauseAfterMs, qApp, [] {
                    if (!Main)
                        return;
                    Main->按钮_暂停->click();
                    pausedAtMs = msSinceProcessStart();
                });
            });
        }
    });
    QTimer::singleShot(int(options.seconds * 1000), qApp, [] {
        if (!Main)
            return;
        const QSize area = Main->播放器->size();
        // Where the picture is in the top-level window: the outside watcher
        // of "open with" looks there.
        const QPoint at = Main->播放器->mapTo(Main, QPoint(0, 0));
        report(QStringLiteral("surface=%1 ao=%2 vo_area=%3x%4 vo_rect=%8,%9,%3x%4 window=%10x%11 state=%5 dropped=%6 "
                              "decoder_dropped=%7")
                   .arg(surfaceName(), engineText("current-ao"))
                   .arg(area.width())
                   .arg(area.height())
                   .arg(Main->播放器->playState())
                   .arg(engineText("frame-drop-count"), engineText("decoder-frame-drop-count"))
                   .arg(at.x())
                   .arg(at.y())
                   .arg(Main->width())
                   .arg(Main->height())
            + (pausedAtMs >= 0 ? QStringLiteral(" paused_at_ms=%1").arg(pausedAtMs, 0, 'f', 0) : QString()));
        finish();
    });
}

void runTiming(const Options &options)
{
    applyVideoArea(options);
    auto *run = new TimingRun{options, {}, {}, 0};
    // The user's path to a file: the open dialog shows (the intent that
    // starts the engine's load), and the file is chosen in it at least
    // kDialogMs later; by default a second after the window, as a user would
    // look before choosing; --choose-ms 300 is the hurried user.
    constexpr int kDialogMs = 700;
    QTimer::singleShot(std::max(0, options.chooseMs - kDialogMs), qApp, [] { LoadEngineNow(); });
    QTimer::singleShot(options.chooseMs, qApp, [run] {
        if (!Main)
            return;
        applySurfaceChoice(run->options);
        const QRect area(Main->播放器->mapTo(Main, QPoint(0, 0)), Main->播放器->size());
        if (!run->watch.open(uint32_t(Main->winId()), Rect{area.x(), area.y(), area.width(), area.height()})) {
            report(QStringLiteral("error=no_damage"));
            finish();
            return;
        }
        run->results << QStringLiteral("vo_area=%1x%2").arg(area.width()).arg(area.height());
        run->watch.drain();
        const int64_t t0 = monotonicNs();
        watchAsync(
            &run->watch, [](const Picture &p) { return litShare(p) > 0.5; }, t0,
            [run, t0](int64_t first) {
                run->results
                    << QStringLiteral("first_frame_ms=%1").arg(first < 0 ? -1.0 : double(first - t0) / 1e6, 0, 'f', 1)
                    << QStringLiteral("surface=%1").arg(surfaceName());
                QTimer::singleShot(1000, qApp, [run] {
                    if (Main)
                        Main->按钮_暂停->click();
                    QTimer::singleShot(700, qApp, [run] { run->seekNext(); });
                });
            });
        OpenMedia(run->options.file);
        // The part of it that keeps the window busy before the engine works.
        run->results << QStringLiteral("open_call_ms=%1").arg(double(monotonicNs() - t0) / 1e6, 0, 'f', 1);
    });
}

} // namespace bench
