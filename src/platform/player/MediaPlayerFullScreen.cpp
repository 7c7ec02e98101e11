// Full screen and the double-click: the video alone in a window of its own
// over the whole screen, left by Esc, a double-click or closing the window.
#include "MediaPlayer.h"
#include "MediaPlayerPrivate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

bool MediaPlayer::fullScreen() const
{
    return d->fullScreen;
}

void MediaPlayer::setFullScreen(bool on)
{
    if (on == d->fullScreen)
        return;
    d->fullScreen = on;
    QWidget *video = d->surface ? d->surface->widget() : nullptr;
    if (on) {
        if (!d->fullScreenWindow) {
            // A window of its own, black, over everything (the main window
            // may be kept on top), that holds the video alone.
            auto *window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            window->setObjectName(QStringLiteral("MediaPlayerFullScreen"));
            window->setPalette(palette());
            window->setAutoFillBackground(true);
            window->setFocusPolicy(Qt::StrongFocus);
            window->setAttribute(Qt::WA_QuitOnClose, false);
            auto *layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            window->installEventFilter(this);
            d->fullScreenWindow = window;
        }
        if (video)
            d->fullScreenWindow->layout()->addWidget(video);
        // The whole screen the player is on, also where no window manager
        // carries out the full-screen request.
        if (QScreen *screen = this->screen())
            d->fullScreenWindow->setGeometry(screen->geometry());
        d->fullScreenWindow->showFullScreen();
        d->fullScreenWindow->activateWindow();
        d->fullScreenWindow->setFocus();
        if (video)
            video->show();
    } else {
        if (video) {
            if (d->fullScreenWindow && d->fullScreenWindow->layout())
                d->fullScreenWindow->layout()->removeWidget(video);
            video->setParent(this);
            video->setGeometry(rect());
            video->show();
        }
        if (d->fullScreenWindow)
            d->fullScreenWindow->hide();
    }
}

void MediaPlayer::handleDoubleClick(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    // Keys as the control reports them: 1 Shift, 2 Ctrl, 4 Alt.
    int keys = 0;
    if (modifiers & Qt::ShiftModifier)
        keys |= 1;
    if (modifiers & Qt::ControlModifier)
        keys |= 2;
    if (modifiers & Qt::AltModifier)
        keys |= 4;
    QPointer<MediaPlayer> self(this);
    const bool wasFullScreen = d->fullScreen;
    emit DoubleClick(pos.x(), pos.y(), keys);
    if (!self)
        return;
    // Leaving full screen is the component's own answer, after the handler
    // has seen that it was in full screen.
    if (wasFullScreen && d->fullScreen)
        setFullScreen(false);
}

bool MediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *video = d->surface ? d->surface->widget() : nullptr;
    const bool ours = watched == video || (d->fullScreenWindow && watched == d->fullScreenWindow);
    if (!ours)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QPoint pos = mouse->position().toPoint();
        if (watched == video && video->parentWidget() == this)
            pos = video->mapTo(this, pos);
        else if (watched == video && d->fullScreenWindow)
            pos = video->mapTo(d->fullScreenWindow, pos);
        ++d->eventDepth;
        QPointer<MediaPlayer> self(this);
        handleDoubleClick(pos, mouse->modifiers());
        if (self)
            --d->eventDepth;
        return true;
    }
    if (event->type() == QEvent::Close && watched == d->fullScreenWindow) {
        // Closed by the window system (Alt+F4): leave full screen instead.
        event->ignore();
        setFullScreen(false);
        return true;
    }
    if (event->type() == QEvent::KeyPress && d->fullScreen
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        setFullScreen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MediaPlayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    ++d->eventDepth;
    QPointer<MediaPlayer> self(this);
    handleDoubleClick(event->position().toPoint(), event->modifiers());
    if (self)
        --d->eventDepth;
}
