#include "platform/WindowOnTop.h"

#include <QWidget>
#include <QWindow>

bool IsAlwaysOnTop(const QWidget *window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SetAlwaysOnTop(QWidget *window, bool on)
{
    if (!window || IsAlwaysOnTop(window) == on)
        return;
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow *native = window->windowHandle();
    if (!native) {
        // No native window yet: the flag is simply taken along when it is made.
        window->setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags would destroy and re-create the native window:
    // under X it is unmapped, gets a new id and loses the focus. The platform
    // window changes its stacking state in place (a state request to the
    // window manager); the widget's flags only follow.
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
}
