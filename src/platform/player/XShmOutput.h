// Pictures put straight into an X window from shared memory (MIT-SHM).
//
// The software video surface renders each frame into one of two segments
// shared with the X server and has the server copy it into the surface's
// window, instead of painting an image that Qt would first copy into the
// window's backing store and then send. The output has an X connection of
// its own, used only by the thread that renders: Qt's is for its own thread.
//
// Two segments, so that the engine renders the next frame while the server
// may still read the last one; a segment is written again only after the
// server has answered a request sent after its put, which it handles in order.
#pragma once

#include <QSize>
#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

class XShmOutput {
public:
    // Whether the display offers what the output needs: MIT-SHM that can
    // attach a segment of this process (not so on a remote server) and a
    // 24-bit TrueColor screen whose pixels are B, G, R, X in memory. Asked
    // once per process; the answer is logged.
    static bool available();

    XShmOutput();
    ~XShmOutput();
    XShmOutput(const XShmOutput &) = delete;
    XShmOutput &operator=(const XShmOutput &) = delete;

    bool isValid() const { return m_connection != nullptr; }

    // The segment to render a picture of this size into, once the server no
    // longer reads it; nullptr when none can be had. Its lines are `stride`
    // bytes apart.
    unsigned char *nextBuffer(QSize size, size_t *stride);
    // Puts the buffer last handed out, of this size, into the window's top
    // left corner and sends it at once.
    void put(uint32_t window, QSize size);
    // Fills the window with black.
    void fillBlack(uint32_t window, QSize size);

private:
    struct Segment {
        uint32_t id = 0; // the server's name of it, 0 when not attached
        int shmId = -1;
        unsigned char *pixels = nullptr;
        size_t bytes = 0;
        bool fenced = false;    // a request follows its last put
        unsigned int fence = 0; // that request's sequence number
    };

    bool attach(Segment &segment, size_t bytes);
    void detach(Segment &segment);
    void waitForServer(Segment &segment);
    bool usable(uint32_t window);
    void dropEvents();

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 0;
    uint32_t m_checkedWindow = 0; // the window whose depth was last asked
    bool m_windowUsable = false;
    Segment m_segments[2];
    int m_current = 0; // the segment last handed out
};
