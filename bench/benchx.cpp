// Measures any player from the outside, the same way for each; prints one
// "key=value ..." line.
//
//   benchx launch [--map] [--settle-ms N] [--cpu-from-ms A --cpu-ms B]
//                 [--also-pid P] [--mpv-ipc SOCKET] [--wait-exit-ms N] -- CMD...
//     Starts CMD. --map: the time from just before the process is made to
//     the MapNotify of its first top-level window (a window whose _NET_WM_PID
//     is the process, seen with SubstructureNotify on the root window);
//     then, --settle-ms later, its peak resident memory (VmHWM). --cpu-*:
//     CPU time (utime+stime, all threads) used from A ms after the start
//     for B ms, as percent of one core; --also-pid adds the same figure for
//     another process (the X server). --mpv-ipc reads mpv's dropped-frame
//     counters at the end of that window. The process is then asked to end
//     (SIGTERM to its process group), unless --wait-exit-ms lets it end by
//     itself first.
//
//     --report-area: at the start of the CPU window, the size of the
//     player's picture area (largestPictureAreaOfPid) as
//     vo_area=WxH, so that rows said to be of one size are seen to be.
//
//     --wakeups: how many times the process's threads ran on a CPU in
//     that window, and which threads ran most (wakeups=N threads=name:n,..).
//
//   benchx first-picture [--area X,Y,WxH] [--handover FILE [--idle-ms N]]
//                        [--timeout-ms N] -- CMD...
//     "Open with": CMD ends with the file. The time from just before the
//     process is made to the first picture of the file in its first
//     top-level window (found as --map finds it): the first drawing into the
//     area after which at least half of its pixels are lit. --area is the
//     picture's rectangle in the window (default: largestLeafArea). DAMAGE
//     on the top-level window reports drawing into its child windows too,
//     and GetImage of it returns theirs, so a picture drawn into a child
//     window is seen as well as one drawn into the top-level.
//     --handover FILE: CMD runs first without it, idle (--idle-ms, default
//     1000, after its window is mapped); then "CMD FILE" is started, and the
//     time is from just before that second process is made to FILE's first
//     picture in the FIRST process's window; the second process must have
//     ended (second_exit_ms, second_status).
//
//   benchx mpv-timing --ipc SOCKET --file F --seeks S1,S2,... -- MPV...
//     Starts mpv (idle, with a window), and once its window is mapped and a
//     second has passed: time from "loadfile" to the first picture in the
//     window, then, paused, from each "seek S absolute" to the new picture
//     (see XFrameWatch.h for the meaning of "picture").
#include "MpvIpc.h"
#include "ProcessProbe.h"
#include "XFrameWatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

using namespace bench;

namespace {

struct Args {
    std::map<std::string, std::string> options;
    std::vector<char *> command;
    bool has(const std::string &name) const { return options.count(name) > 0; }
    long number(const std::string &name, long fallback) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : std::stol(it->second);
    }
    std::string text(const std::string &name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

Args parse(int argc, char **argv, int from)
{
    Args args;
    int i = from;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string name = argv[i];
        // Flags take no value (emplace: GCC 12 warns wrongly of an overlap
        // when a literal is assigned here).
        if (name == "--map" || name == "--report-area" || name == "--wakeups")
            args.options.emplace(name, std::string(1, '1'));
        else if (i + 1 < argc)
            args.options[name] = argv[++i];
    }
    for (++i; i < argc; ++i)
        args.command.push_back(argv[i]);
    args.command.push_back(nullptr);
    return args;
}

void sleepMs(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sleepUntil(int64_t whenNs)
{
    const int64_t left = whenNs - monotonicNs();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

pid_t start(std::vector<char *> &command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0); // its own group, so that helpers it starts end with it
        execvp(command[0], command.data());
        std::perror("exec");
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

bool exited(pid_t pid, int *status)
{
    return waitpid(pid, status, WNOHANG) == pid;
}

void stop(pid_t pid, long waitMs)
{
    int status = 0;
    if (kill(pid, 0) != 0)
        return; // already reaped
    const int64_t graceEnd = monotonicNs() + waitMs * 1000000;
    while (monotonicNs() < graceEnd) {
        if (exited(pid, &status))
            return;
        sleepMs(10);
    }
    kill(-pid, SIGTERM);
    const int64_t deadline = monotonicNs() + 5000000000LL;
    while (monotonicNs() < deadline) {
        if (exited(pid, &status))
            return;
        sleepMs(10);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// Waits for the MapNotify of a top-level window of pid; its time, or -1.
int64_t waitForMap(xcb_connection_t *c, xcb_atom_t pidAtom, pid_t pid, int timeoutMs)
{
    const int64_t deadline = monotonicNs() + int64_t(timeoutMs) * 1000000;
    const int fd = xcb_get_file_descriptor(c);
    while (monotonicNs() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const int64_t now = monotonicNs();
            int64_t mapped = -1;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (!map->override_redirect) {
                    xcb_get_property_reply_t *prop = xcb_get_property_reply(
                        c, xcb_get_property(c, 0, map->window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                    if (prop && xcb_get_property_value_length(prop) == 4
                        && *static_cast<uint32_t *>(xcb_get_property_value(prop)) == uint32_t(pid))
                        mapped = now;
                    std::free(prop);
                }
            }
            std::free(event);
            if (mapped >= 0)
                return mapped;
        }
        int status = 0;
        if (exited(pid, &status))
            return -1;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20);
    }
    return -1;
}

// A connection that sees every top-level window mapped from now on, and the
// atom of the windows' process ids; nullptr (said on stderr) without X.
xcb_connection_t *watchNewWindows(xcb_atom_t *pidAtom)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "benchx: no X display\n");
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    *pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    // A round trip: the event mask is in force before the process starts.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return c;
}

int launch(const Args &args)
{
    xcb_connection_t *c = nullptr;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    if (args.has("--map") && !(c = watchNewWindows(&pidAtom)))
        return 2;

    std::vector<char *> command = args.command;
    const int64_t t0 = monotonicNs();
    const pid_t pid = start(command);
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    bool ok = true;

    if (c) {
        const int64_t mapped = waitForMap(c, pidAtom, pid, 30000);
        if (mapped < 0) {
            out << "map_ms=NA ";
            ok = false;
        } else {
            out << "map_ms=" << double(mapped - t0) / 1e6 << ' ';
            sleepUntil(mapped + args.number("--settle-ms", 2000) * 1000000);
            out << "hwm_kb=" << statusKb(pid, "VmHWM:") << " rss_kb=" << statusKb(pid, "VmRSS:") << ' ';
        }
        xcb_disconnect(c);
    }

    if (ok && args.has("--cpu-ms")) {
        const int64_t from = t0 + args.number("--cpu-from-ms", 2000) * 1000000;
        const long span = args.number("--cpu-ms", 10000);
        const pid_t other = pid_t(args.number("--also-pid", 0));
        sleepUntil(from);
        if (args.has("--report-area")) {
            const Rect area = largestPictureAreaOfPid(pid);
            out << "vo_area=" << area.width << 'x' << area.height << ' ';
        }
        const auto runs0 = threadRuns(pid);
        const double cpu0 = processCpuSeconds(pid);
        const double other0 = other ? processCpuSeconds(other) : 0;
        const int64_t w0 = monotonicNs();
        sleepUntil(from + span * 1000000);
        const double cpu1 = processCpuSeconds(pid);
        const auto runs1 = threadRuns(pid);
        const double other1 = other ? processCpuSeconds(other) : 0;
        const double wall = double(monotonicNs() - w0) / 1e9;
        int status = 0;
        if (exited(pid, &status)) {
            // Gone before the end of the window (a zombie still shows times).
            out << "cpu_pct=NA exit_status=" << status << ' ';
            ok = false;
        } else if (cpu0 < 0 || cpu1 < 0) {
            out << "cpu_pct=NA ";
            ok = false;
        } else {
            out << "cpu_pct=" << 100.0 * (cpu1 - cpu0) / wall << ' ';
            if (args.has("--wakeups")) {
                // "wakeups=N threads=name:n,...": what ran in the window.
                const std::string text = wakeupText(runs0, runs1);
                const size_t blank = text.find(' ');
                out << "wakeups=" << text.substr(0, blank) << " threads=" << text.substr(blank + 1) << ' ';
            }
            if (other)
                out << "x_cpu_pct=" << 100.0 * (other1 - other0) / wall << ' ';
        }
        if (args.has("--mpv-ipc")) {
            MpvIpc ipc;
            if (ipc.connect(args.text("--mpv-ipc"), 2000))
                out << "dropped=" << ipc.get("frame-drop-count")
                    << " decoder_dropped=" << ipc.get("decoder-frame-drop-count") << " pause=" << ipc.get("pause")
                    << ' ';
        }
    }
    std::fflush(stdout);
    stop(pid, args.number("--wait-exit-ms", 0));
    std::printf("%s\n", out.str().c_str());
    return ok ? 0 : 1;
}

// "X,Y,WxH" as a rectangle; an empty one when text is not that.
Rect parseRect(const std::string &text)
{
    Rect r;
    if (std::sscanf(text.c_str(), "%d,%d,%dx%d", &r.x, &r.y, &r.width, &r.height) != 4)
        return Rect{};
    return r;
}

int firstPicture(const Args &args)
{
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    xcb_connection_t *c = watchNewWindows(&pidAtom);
    if (!c)
        return 2;

    const bool handover = args.has("--handover");
    const int timeoutMs = int(args.number("--timeout-ms", 20000));
    std::vector<char *> command = args.command;
    std::string file = args.text("--handover");
    std::vector<char *> second = command;
    second.insert(second.end() - 1, file.data()); // before the closing nullptr

    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    int rc = 0;
    pid_t secondPid = 0;
    std::thread reaper;
    int secondStatus = -1;
    int64_t secondEnd = -1;
    int64_t t0 = monotonicNs();
    const pid_t pid = start(command);
    [&] {
        const int64_t mapped = waitForMap(c, pidAtom, pid, timeoutMs);
        if (mapped < 0) {
            out << "error=no_window";
            rc = 1;
            return;
        }
        const uint32_t window = findMappedWindowOfPid(pid, 2000);
        if (!window) {
            out << "error=no_window";
            rc = 1;
            return;
        }
        if (!handover)
            out << "map_ms=" << double(mapped - t0) / 1e6 << ' ';
        Rect area = parseRect(args.text("--area"));
        if (area.width <= 0)
            area = largestLeafArea(window);
        const Rect whole = windowRect(window);
        out << "window=" << whole.width << 'x' << whole.height << " area=" << area.width << 'x' << area.height << '+'
            << area.x << '+' << area.y << ' ';
        if (area.x < 0 || area.y < 0 || area.x + area.width > whole.width || area.y + area.height > whole.height
            || area.width <= 0 || area.height <= 0) {
            out << "error=area_outside_window";
            rc = 1;
            return;
        }
        FrameWatch watch;
        if (!watch.open(window, area)) {
            out << "error=no_damage";
            rc = 1;
            return;
        }
        const auto lit = [](const Picture &p) { return litShare(p) > 0.5; };
        int64_t notBefore = mapped;
        if (handover) {
            sleepUntil(mapped + args.number("--idle-ms", 1000) * 1000000);
            if (lit(watch.grab())) {
                out << "error=lit_before_handover";
                rc = 1;
                return;
            }
            watch.drain();
            t0 = monotonicNs();
            secondPid = start(second);
            reaper = std::thread([&] {
                // Waits up to 10 s for the second process, then ends it.
                const int64_t deadline = monotonicNs() + 10000000000LL;
                while (monotonicNs() < deadline) {
                    if (exited(secondPid, &secondStatus)) {
                        secondEnd = monotonicNs();
                        return;
                    }
                    sleepMs(1);
                }
                stop(secondPid, 0);
            });
            notBefore = t0;
        } else if (lit(watch.grab())) {
            // Drawn between the map and the watch: credited now, a few
            // round trips late.
            out << "first_picture_ms=" << double(monotonicNs() - t0) / 1e6 << " late=1 ";
            return;
        }
        const int64_t shown = watch.waitFor(lit, timeoutMs, notBefore);
        out << (handover ? "handover_ms=" : "first_picture_ms=") << (shown < 0 ? -1.0 : double(shown - t0) / 1e6)
            << ' ';
        if (shown < 0)
            rc = 1;
    }();
    xcb_disconnect(c);
    if (secondPid > 0) {
        // The second start hands the file over and ends by itself; its end
        // was taken by the reaper thread as it happened.
        reaper.join();
        if (secondEnd < 0) {
            out << "second_exit_ms=NA error=second_still_running ";
            rc = 1;
        } else {
            out << "second_exit_ms=" << double(secondEnd - t0) / 1e6 << " second_status=" << secondStatus << ' ';
            if (secondStatus != 0)
                rc = 1;
        }
    }
    stop(pid, 0);
    std::printf("%s\n", out.str().c_str());
    return rc;
}

std::vector<double> parseList(const std::string &text)
{
    std::vector<double> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::stod(item));
    return values;
}

int mpvTiming(const Args &args)
{
    const std::string socket = args.text("--ipc");
    std::vector<char *> command = args.command;
    const pid_t pid = start(command);
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    int rc = 0;
    [&] {
        const uint32_t window = findMappedWindowOfPid(pid, 20000);
        MpvIpc ipc;
        if (!window || !ipc.connect(socket, 10000)) {
            out << "error=no_window_or_ipc";
            rc = 1;
            return;
        }
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        const Rect area{0, 0, geometry ? geometry->width : 0, geometry ? geometry->height : 0};
        std::free(geometry);
        xcb_disconnect(c);
        out << "area=" << area.width << 'x' << area.height << ' ';
        sleepMs(1000);

        FrameWatch watch;
        if (!watch.open(window, area)) {
            out << "error=no_damage";
            rc = 1;
            return;
        }
        watch.drain();
        ipc.drain();
        int64_t t0 = monotonicNs();
        ipc.send({"loadfile", args.text("--file")});
        const int64_t first = watch.waitFor([](const Picture &p) { return litShare(p) > 0.5; }, 15000, t0);
        out << "first_frame_ms=" << (first < 0 ? -1.0 : double(first - t0) / 1e6) << ' ';

        sleepMs(1000);
        ipc.send({"set", "pause", "yes"});
        sleepMs(700);
        for (double target : parseList(args.text("--seeks"))) {
            watch.drain();
            const Picture before = watch.grab();
            const size_t minimum = 20;
            t0 = monotonicNs();
            ipc.send({"seek", std::to_string(target), "absolute"});
            const int64_t shown = watch.waitFor(
                [&](const Picture &p) { return changedShare(before, p) * double(p.pixels.size()) >= minimum; }, 10000,
                t0);
            out << "seek_ms=" << (shown < 0 ? -1.0 : double(shown - t0) / 1e6) << ' ';
            sleepMs(500);
            ipc.drain();
        }
        ipc.send({"quit"});
    }();
    stop(pid, 3000);
    std::printf("%s\n", out.str().c_str());
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchx launch|first-picture|mpv-timing [options] -- command...\n");
        return 2;
    }
    const Args args = parse(argc, argv, 2);
    if (std::strcmp(argv[1], "launch") == 0)
        return launch(args);
    if (std::strcmp(argv[1], "first-picture") == 0)
        return firstPicture(args);
    if (std::strcmp(argv[1], "mpv-timing") == 0)
        return mpvTiming(args);
    std::fprintf(stderr, "benchx: unknown mode %s\n", argv[1]);
    return 2;
}
