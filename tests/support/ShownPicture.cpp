/*
 * Reads the widget's area back from its top-level window on the screen, or returns a null image
 * when that window is hidden or has no screen.
 */
#include "ShownPicture.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

QImage ShownPicture(QWidget *widget)
{
    QWidget *top = widget->window();
    QScreen *screen = widget->screen();
    if (!screen || !top->isVisible())
        return {};
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    return screen->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height()).toImage();
}
