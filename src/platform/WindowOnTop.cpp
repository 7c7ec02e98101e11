#include "platform/WindowOnTop.h"

#include <QWidget>

bool IsAlwaysOnTop(const QWidget *window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SetAlwaysOnTop(QWidget *window, bool on)
{
    if (!window || IsAlwaysOnTop(window) == on)
        return;
    // Changing a window flag re-creates the native window and hides it.
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible)
        window->show();
}
