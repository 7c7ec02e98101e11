/*
 * Puts CPU-rendered frames into an X window through MIT-SHM. available() checks once per process
 * that the display stores pixels as the renderer writes them (B, G, R, X) and that the server can
 * attach this process's memory. An output opens its own X connection and a black graphics context.
 * Each frame takes two steps: nextBuffer switches to the other of two segments, waiting until the
 * server has finished reading it and growing it if too small, and the caller renders into it; put
 * then copies that segment to the window and sets a fence that the next reuse waits on. fillBlack
 * paints the window black without any segment.
 */
#include "XShmOutput.h"
#include "platform/Logging.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

// Lines start at 64-byte boundaries, as the engine's fast paths want.
size_t strideFor(int width)
{
    // Example: width 1000 gives 4000 bytes, rounded up to 4032.
    return (size_t(width) * 4 + 63) / 64 * 64;
}

xcb_screen_t *screenOf(xcb_connection_t *connection, int number)
{
    // Counts number down while walking the screens; it returns nullptr when there are fewer
    // screens than the number.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it), --number)
        if (number == 0)
            return it.data;
    return nullptr;
}

// Why the display does not suit; empty when it does.
QString unsuitable(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // The renderer writes bytes B, G, R, X, which the server reads as 0x00RRGGBB only when it
    // takes the least significant byte first.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return QStringLiteral("the server stores pixels most significant byte first");
    if (screen->root_depth != 24)
        return QStringLiteral("the screen's depth is %1, not 24").arg(screen->root_depth);
    bool fourBytes = false;
    // The segment holds 4 bytes per pixel, so the server must store depth-24 pixels in 32 bits for
    // the same layout.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        fourBytes |= it.data->depth == 24 && it.data->bits_per_pixel == 32;
    if (!fourBytes)
        return QStringLiteral("24-bit pixels are not stored in 32 bits");
    const xcb_visualtype_t *visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual; xcb_depth_next(&depths))
        for (auto it = xcb_depth_visuals_iterator(depths.data); it.rem; xcb_visualtype_next(&it))
            if (it.data->visual_id == screen->root_visual)
                visual = it.data;
    // The masks must put red, green and blue exactly where the B, G, R bytes land in each 32-bit
    // pixel.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000
        || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return QStringLiteral("the screen's visual is not 8-bit RGB TrueColor");
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return QStringLiteral("the X server offers no MIT-SHM");
    return {};
}

QString probe()
{
    int screenNumber = 0;
    // A short-lived connection, closed before the attach test below, which makes its own.
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    QString reason;
    if (xcb_connection_has_error(connection)) {
        reason = QStringLiteral("no connection to the X server");
    } else if (const xcb_screen_t *screen = screenOf(connection, screenNumber); !screen) {
        reason = QStringLiteral("no such screen");
    } else {
        reason = unsuitable(connection, screen);
    }
    xcb_disconnect(connection);
    if (!reason.isEmpty())
        return reason;
    // A segment of this process must attach: not so on another machine's
    // server, which says so only when asked.
    XShmOutput output;
    size_t stride = 0;
    // nextBuffer attaches a real segment with a checked request, so a server that refuses it is
    // found here.
    if (!output.isValid() || !output.nextBuffer(QSize(16, 16), &stride))
        return QStringLiteral("the X server cannot attach this process's shared memory");
    return {};
}

} // namespace

bool XShmOutput::available()
{
    // A function-local static, so the probe and its log line run once, even if several threads
    // ask.
    static const bool result = [] {
        const QString reason = probe();
        if (reason.isEmpty())
            qCInfo(lcPlayer) << "software video goes to the X server through shared memory";
        else
            qCInfo(lcPlayer).noquote() << "software video is painted by Qt:" << reason;
        return reason.isEmpty();
    }();
    return result;
}

XShmOutput::XShmOutput()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    const xcb_screen_t *screen = xcb_connection_has_error(connection) ? nullptr : screenOf(connection, screenNumber);
    // Without a screen, m_connection stays unset; the destructor and nextBuffer check it and do
    // nothing.
    if (!screen) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screen->root;
    m_depth = screen->root_depth;
    m_gc = xcb_generate_id(connection);
    // No exposure events: nothing here copies between drawables.
    const uint32_t values[] = {screen->black_pixel, 0};
    xcb_create_gc(connection, m_gc, m_root, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
}

XShmOutput::~XShmOutput()
{
    if (!m_connection)
        return;
    // detach waits for any outstanding fence, so no segment is freed while the server may still
    // read it.
    for (Segment &segment : m_segments)
        detach(segment);
    xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
}

bool XShmOutput::attach(Segment &segment, size_t bytes)
{
    // A private segment that only this user can read or write.
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0)
        return false;
    void *pixels = shmat(shmId, nullptr, 0);
    if (pixels == reinterpret_cast<void *>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        return false;
    }
    const uint32_t id = xcb_generate_id(m_connection);
    // The server attaches it read-only, and request_check waits for its answer, so a refusal is
    // known before the segment is used.
    xcb_generic_error_t *error = xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, id, shmId, 1));
    // Marked for removal once the server holds it: the system frees it when
    // both sides have let go, also when this process ends abruptly.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        // The segment has not been filled yet, so it stays empty and nextBuffer returns nullptr.
        shmdt(pixels);
        return false;
    }
    segment.id = id;
    segment.shmId = shmId;
    segment.pixels = static_cast<unsigned char *>(pixels);
    segment.bytes = bytes;
    return true;
}

void XShmOutput::detach(Segment &segment)
{
    // Waiting comes first: memory the server has not finished copying must not be detached.
    waitForServer(segment);
    if (!segment.id)
        return;
    xcb_shm_detach(m_connection, segment.id);
    shmdt(segment.pixels);
    // Zero bytes and no id, so the next nextBuffer attaches afresh.
    segment = Segment();
}

void XShmOutput::waitForServer(Segment &segment)
{
    if (!segment.fenced)
        return;
    segment.fenced = false;
    // Waits for the reply to the fence request; since the server answers requests in order, the
    // put sent before it has been done. The reply itself is discarded.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus_cookie_t{segment.fence}, nullptr));
}

unsigned char *XShmOutput::nextBuffer(QSize size, size_t *stride)
{
    // The request's widths and heights are 16-bit.
    if (!m_connection || xcb_connection_has_error(m_connection) || size.isEmpty() || size.width() > 16000
        || size.height() > 16000)
        return nullptr;
    // Alternating lets the engine render into one segment while the server may still be copying
    // the other.
    m_current ^= 1;
    Segment &segment = m_segments[m_current];
    waitForServer(segment);
    const size_t lineBytes = strideFor(size.width());
    const size_t bytes = lineBytes * size_t(size.height());
    // Segments only grow. Example: after 1920×1080 (7680 × 1080 = 8,294,400 bytes), a 1280×720
    // frame (3,686,400 bytes) reuses the same memory.
    if (bytes > segment.bytes) {
        detach(segment);
        if (!attach(segment, bytes))
            return nullptr;
    }
    *stride = lineBytes;
    return segment.pixels;
}

bool XShmOutput::usable(uint32_t window)
{
    if (!window || xcb_connection_has_error(m_connection))
        return false;
    // The answer is cached for the last window only; a new window id makes the server be asked
    // again.
    if (window == m_checkedWindow)
        return m_windowUsable;
    // Asked once per window: a window of another depth would refuse the image.
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    if (!geometry)
        return false; // not (yet) known to the server: asked again next time
    m_checkedWindow = window;
    // The image has the screen's root depth, so a window of another depth or screen would make the
    // put fail.
    m_windowUsable = geometry->depth == m_depth && geometry->root == m_root;
    if (!m_windowUsable)
        qCWarning(lcPlayer) << "video window of depth" << geometry->depth << "cannot show the software video";
    std::free(geometry);
    return m_windowUsable;
}

void XShmOutput::put(uint32_t window, QSize size)
{
    Segment &segment = m_segments[m_current];
    // Uses the segment that the last nextBuffer returned; the size must be the one passed to it.
    if (!segment.id || !usable(window))
        return;
    const auto width = uint16_t(size.width());
    const auto height = uint16_t(size.height());
    // The total width is the stride in pixels (width 1000 gives 1008), so padding at line ends is
    // skipped and only width × height is copied.
    xcb_shm_put_image(m_connection, window, m_gc, uint16_t(strideFor(size.width()) / 4), height, 0, 0, width, height, 0,
        0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.id, 0);
    // Its answer tells that the server has copied the picture.
    segment.fence = xcb_get_input_focus(m_connection).sequence;
    // waitForServer blocks on this fence before the segment is handed out or detached.
    segment.fenced = true;
    xcb_flush(m_connection);
    dropEvents();
}

void XShmOutput::fillBlack(uint32_t window, QSize size)
{
    if (!usable(window) || size.isEmpty())
        return;
    // Rectangle sizes are 16-bit, so they are clamped to 32767.
    const xcb_rectangle_t all{0, 0, uint16_t(std::min(size.width(), 32767)), uint16_t(std::min(size.height(), 32767))};
    xcb_poly_fill_rectangle(m_connection, window, m_gc, 1, &all);
    xcb_flush(m_connection);
    // Draining after each request keeps the errors from piling up on the connection.
    dropEvents();
}

void XShmOutput::dropEvents()
{
    // Only errors come here (no events are selected): puts into a window
    // that went away meanwhile, harmless.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}
