/*
 * Watches what the X server shows in a rectangle of one window. open sets up a DAMAGE object on a
 * connection of the watch's own. waitFor takes the damage reports that overlap the rectangle and,
 * after each batch, grabs the rectangle's pixels with GetImage and passes them to a test; it
 * returns the time of the earliest overlapping report in the batch whose pixels passed. litShare
 * and changedShare are such pixel tests. The free functions find a process's top-level window by
 * _NET_WM_PID or X-Resource, and its largest mapped leaf, each on a short-lived connection. Call
 * open first, then drain, then grab or waitFor.
 */
#include "XFrameWatch.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace bench {

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // E.g. 3 s and 250 ns give 3,000,000,250.
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double litShare(const Picture &picture)
{
    if (picture.pixels.empty())
        return 0;
    size_t lit = 0;
    for (uint32_t p : picture.pixels) {
        // A pixel is lit when any of its low three bytes exceeds 48: 0x00303030 (48 each) is dark,
        // 0x00003100 (49 in one byte) is lit.
        if ((p & 0xff) > 48 || ((p >> 8) & 0xff) > 48 || ((p >> 16) & 0xff) > 48)
            ++lit;
    }
    return double(lit) / double(picture.pixels.size());
}

double changedShare(const Picture &a, const Picture &b)
{
    // Pictures of different sizes, or empty ones, count as wholly changed (1).
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 1;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        // The top byte is masked off, so pixels that differ only there count as unchanged.
        if ((a.pixels[i] & 0xffffff) != (b.pixels[i] & 0xffffff))
            ++changed;
    }
    return double(changed) / double(a.pixels.size());
}

FrameWatch::FrameWatch() = default;

FrameWatch::~FrameWatch()
{
    if (m_connection) {
        if (m_damage)
            xcb_damage_destroy(m_connection, m_damage);
        xcb_disconnect(m_connection);
    }
}

bool FrameWatch::open(uint32_t window, Rect area)
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails; the destructor still disconnects it when
    // open returns false here.
    if (xcb_connection_has_error(m_connection))
        return false;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!ext || !ext->present)
        return false;
    // The event code of DamageNotify is the extension's first event plus XCB_DAMAGE_NOTIFY;
    // waitFor compares each event with it.
    m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    // DAMAGE needs a QueryVersion before its other requests.
    xcb_damage_query_version_reply_t *version
        = xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr);
    if (!version)
        return false;
    std::free(version);
    m_window = window;
    m_area = area;
    m_damage = xcb_generate_id(m_connection);
    // Raw rectangles: each damaged rectangle comes as its own report with its area, which waitFor
    // tests for overlap. The checked request makes a bad window fail here.
    xcb_void_cookie_t made
        = xcb_damage_create_checked(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    if (xcb_generic_error_t *error = xcb_request_check(m_connection, made)) {
        std::free(error);
        m_damage = 0;
        return false;
    }
    return true;
}

Picture FrameWatch::grab()
{
    Picture picture;
    // Coordinates are relative to m_window, and the plane mask ~0u asks for all planes.
    xcb_get_image_reply_t *image = xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, int16_t(m_area.x), int16_t(m_area.y),
            uint16_t(m_area.width), uint16_t(m_area.height), ~0u),
        nullptr);
    if (!image)
        return picture;
    const int length = xcb_get_image_data_length(image);
    // Only depth 24 or more with four bytes per pixel is copied; a 640x360 area needs 921,600
    // bytes. Otherwise the Picture stays empty.
    if (image->depth >= 24 && length >= m_area.width * m_area.height * 4) {
        picture.width = m_area.width;
        picture.height = m_area.height;
        picture.pixels.resize(size_t(m_area.width) * size_t(m_area.height));
        std::memcpy(picture.pixels.data(), xcb_get_image_data(image), picture.pixels.size() * 4);
    }
    std::free(image);
    return picture;
}

void FrameWatch::drain()
{
    // Throws away queued reports, so damage from before a measurement is not counted by waitFor.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}

int64_t FrameWatch::waitFor(const std::function<bool(const Picture &)> &test, int timeoutMs, int64_t notBeforeNs)
{
    const int64_t deadline = monotonicNs() + int64_t(timeoutMs) * 1000000;
    const int fd = xcb_get_file_descriptor(m_connection);
    int64_t firstReport = -1; // earliest report not yet tested
    for (;;) {
        // Take every report that is already here, keep the earliest that
        // touches the rectangle, then test the pixels once.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const int64_t now = monotonicNs();
            // The mask clears the bit X sets on events sent with SendEvent.
            if ((event->response_type & 0x7f) == m_damageEvent) {
                const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                const xcb_rectangle_t &r = damage->area;
                // Half-open overlap: a report at x 0 with width 100 does not touch an area
                // starting at x 100.
                const bool touches = r.x < m_area.x + m_area.width && r.x + r.width > m_area.x
                    && r.y < m_area.y + m_area.height && r.y + r.height > m_area.y;
                // The time is when the report was taken from the queue; reports before notBeforeNs
                // are ignored.
                if (touches && now >= notBeforeNs && firstReport < 0)
                    firstReport = now;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return -1;
        // The pixels are tested once per batch; if they fail, waiting goes on for the next
        // overlapping report, and the time returned is the report's, not the grab's.
        if (firstReport >= 0) {
            const int64_t candidate = firstReport;
            firstReport = -1;
            if (test(grab()))
                return candidate;
            continue;
        }
        const int64_t left = deadline - monotonicNs();
        if (left <= 0)
            return -1;
        pollfd p{fd, POLLIN, 0};
        // Adding 1 ms keeps poll from ending with 0 ms still left before the deadline; new data on
        // the connection wakes it sooner.
        poll(&p, 1, int(left / 1000000) + 1);
    }
}

uint32_t findMappedWindowOfPid(int pid, int timeoutMs)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    // Only the first screen's root is searched.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // 11 is the length of "_NET_WM_PID"; only_if_exists 0 makes the atom if it is missing.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    const int64_t deadline = monotonicNs() + int64_t(timeoutMs) * 1000000;
    uint32_t found = 0;
    // Rescans the top-level windows every 20 ms until one matches or time runs out; 0 means none.
    while (!found && monotonicNs() < deadline) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                xcb_get_window_attributes_reply_t *attrs
                    = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
                // Override-redirect windows, such as menus and tooltips, are skipped.
                const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect;
                std::free(attrs);
                if (!viewable)
                    continue;
                xcb_get_property_reply_t *prop = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                // One CARDINAL is four bytes of value.
                if (prop && xcb_get_property_value_length(prop) == 4
                    && *static_cast<uint32_t *>(xcb_get_property_value(prop)) == uint32_t(pid))
                    found = children[i];
                std::free(prop);
            }
            std::free(tree);
        }
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_disconnect(c);
    return found;
}

Rect windowRect(uint32_t window)
{
    Rect rect;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        // Only width and height come from the geometry.
        if (xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
            rect.width = g->width;
            rect.height = g->height;
            std::free(g);
        }
    }
    xcb_disconnect(c);
    return rect;
}

namespace {

// Walks the mapped descendants of window at offset (x, y) from the
// top-level; keeps the largest leaf in best. Returns whether window has a
// mapped child.
bool visitLeaves(xcb_connection_t *c, xcb_window_t window, int x, int y, Rect &best)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return false;
    bool hasMapped = false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attrs
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        xcb_get_geometry_reply_t *g
            = viewable ? xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr) : nullptr;
        if (!g)
            continue;
        hasMapped = true;
        // Geometry is relative to the parent, and the border is added to reach the inner origin: a
        // child at (10,20) with border 1 in a parent at (0,30) lies at (11,51).
        const Rect here{x + g->x + g->border_width, y + g->y + g->border_width, g->width, g->height};
        std::free(g);
        // Only leaves are candidates, since a window with mapped children is itself skipped; of
        // equal areas, the first found stays.
        if (!visitLeaves(c, children[i], here.x, here.y, best) && here.width * here.height > best.width * best.height)
            best = here;
    }
    std::free(tree);
    return hasMapped;
}

} // namespace

Rect largestLeafArea(uint32_t window)
{
    Rect best;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // With no mapped descendant the result is reset, and the window's own size is used below.
    if (!xcb_connection_has_error(c) && !visitLeaves(c, window, 0, 0, best))
        best = Rect{};
    xcb_disconnect(c);
    return best.width > 0 ? best : windowRect(window);
}

namespace {

// The process of the X client that made window, from X-Resource; -1 when
// the server does not say.
int clientPidOf(xcb_connection_t *c, xcb_window_t window)
{
    // Asks X-Resource for the local process id of the client that owns window.
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t *reply
        = xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr);
    int pid = -1;
    if (reply) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
            // Only a PID value of four bytes is taken; when there are several, the last one wins.
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4)
                pid = int(*xcb_res_client_id_value_value(it.data));
        }
        std::free(reply);
    }
    return pid;
}

} // namespace

Rect largestPictureAreaOfPid(int pid)
{
    Rect best;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return best;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    const xcb_window_t *children = tree ? xcb_query_tree_children(tree) : nullptr;
    // A failed QueryTree leaves tree null, so the loop does not run.
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attrs
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect;
        std::free(attrs);
        if (!viewable)
            continue;
        xcb_get_property_reply_t *prop
            = xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool ours = prop && xcb_get_property_value_length(prop) == 4
            && *static_cast<uint32_t *>(xcb_get_property_value(prop)) == uint32_t(pid);
        std::free(prop);
        // Windows without a matching _NET_WM_PID are checked by the PID X-Resource reports.
        if (!ours)
            ours = clientPidOf(c, children[i]) == pid;
        if (!ours)
            continue;
        // Of all the process's top-level windows, the one with the largest leaf area wins.
        const Rect area = largestLeafArea(children[i]);
        if (area.width * area.height > best.width * best.height)
            best = area;
    }
    std::free(tree);
    xcb_disconnect(c);
    return best;
}

} // namespace bench
