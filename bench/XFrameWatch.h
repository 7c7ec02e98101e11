// Watches what an X server shows in one rectangle of a window, from a
// connection of its own: the moment the pictures there first satisfy a test
// (not black any more; different from before). Used alike for every player,
// so that "first frame" and "frame after a seek" mean the same for each:
// pixels on the server, not a player's own notion of a frame.
//
// Timing: the X DAMAGE extension reports each drawing into the window; the
// time taken is that of the first report after which the pixels pass the
// test (read with GetImage). Its error is the delivery of one report plus the
// reading of the rectangle before it: well under a millisecond plus, at
// worst, the reading of one earlier picture (about 3 ms for 1280x720).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;

namespace bench {

// CLOCK_MONOTONIC in nanoseconds: comparable between processes.
int64_t monotonicNs();

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of the rectangle, 32 bits each (the server's native BGRX order).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Share of pixels (0..1) with some colour channel above 48.
double litShare(const Picture &picture);
// Share of pixels (0..1) that differ between two pictures of one size.
double changedShare(const Picture &a, const Picture &b);

class FrameWatch {
public:
    FrameWatch();
    ~FrameWatch();
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    // Connects to $DISPLAY and starts watching the rectangle of window.
    bool open(uint32_t window, Rect area);
    Picture grab();
    // Waits until test(picture) holds; returns the time of the damage report
    // that brought it, or -1 after timeoutMs. Reports older than
    // notBeforeNs are only read, never credited.
    int64_t waitFor(const std::function<bool(const Picture &)> &test, int timeoutMs, int64_t notBeforeNs);
    // Reads all pending reports without testing them.
    void drain();

private:
    xcb_connection_t *m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    Rect m_area;
};

// The first top-level window of process pid that is mapped, waiting up to
// timeoutMs. Returns 0 when none appears. Not for the process's own windows
// only: any client whose window carries _NET_WM_PID = pid.
uint32_t findMappedWindowOfPid(int pid, int timeoutMs);

// The size of window, at 0,0; an empty rectangle when it is gone.
Rect windowRect(uint32_t window);
// Where a player's picture is in its top-level window: the largest mapped
// descendant that has no mapped children of its own (an embedded video
// window is such a leaf, the widget containers holding it are not), in the
// window's coordinates; the whole window when it has no mapped descendant.
// A picture drawn straight into the top-level (no child window) is not
// found this way: the caller then gives the rectangle.
Rect largestLeafArea(uint32_t window);
// The largest largestLeafArea among the mapped top-level windows of process
// pid: those whose _NET_WM_PID is pid, and those whose X client the server
// (X-Resource) says is pid, as a video window made on a connection of its
// own without _NET_WM_PID is.
Rect largestPictureAreaOfPid(int pid);

} // namespace bench
