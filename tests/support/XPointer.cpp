/*
 * Opens its own XCB connection to the default display and finds the root window of the screen that
 * connection names. It translates the widget's centre to root coordinates, then sends XTEST motion
 * followed by press-and-release pairs at that point.
 */
#include "XPointer.h"

#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

bool ClickThroughX(QWidget *widget, int button, int count)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the roots iterator forward to the screen number the connection reported; screen 0 is
    // the first root.
    for (; screens.rem && screenNumber > 0; --screenNumber)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // Where the centre is on the screen, as the server places the window.
    QWidget *top = widget->window();
    const QPoint at = widget->mapTo(top, widget->rect().center());
    xcb_translate_coordinates_reply_t *onRoot = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(top->winId()), root, int16_t(at.x()), int16_t(at.y())), nullptr);
    // Without a translate reply nothing is sent, and false is returned.
    bool ok = onRoot != nullptr;
    if (ok) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, onRoot->dst_x, onRoot->dst_y, 0);
        for (int i = 0; i < count; ++i) {
            // Press and release carry no window or position, so they act where the preceding
            // motion left the pointer.
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        // Handled by the server once it has answered a request sent after them.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        // A connection error raised while sending makes the call report false.
        ok = !xcb_connection_has_error(c);
    }
    std::free(onRoot);
    xcb_disconnect(c);
    return ok;
}
