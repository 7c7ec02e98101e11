/*
 * Tells where an input event lands: in the main window or the full-screen video window, and
 * whether the widget is the player or inside it.
 */
#include "app/PlayerWindows.h"

#include "shell/ProgramState.h"

bool InPlayerWindow(const QWidget *w)
{
    if (!Main)
        return false;
    const QWidget *window = w->window();
    return window == Main.data() || (window && window == Main->播放器->fullScreenWindow());
}

bool OverVideo(const QWidget *w)
{
    if (!Main)
        return false;
    const QWidget *full = Main->播放器->fullScreenWindow();
    // Walks up the parents, so the picture inside the player counts as over it.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p == Main->播放器 || (full && p == full))
            return true;
    return false;
}
