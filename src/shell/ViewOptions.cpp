/*
 * Menu handlers for always-on-top and full screen; each does nothing while Main is null.
 */
#include "shell/ViewOptions.h"

#include <QAction>

#include "platform/WindowOnTop.h"
#include "platform/player/MediaPlayer.h"
#include "shell/ProgramState.h"

void ToggleAlwaysOnTop()
{
    if (!Main)
        return;
    QAction *item = Main->menuItem(QStringLiteral("总在最前"));
    // The check mark, not the window's actual state, decides the direction.
    if (item->isChecked()) {
        SetAlwaysOnTop(Main, false);
        item->setChecked(false);
    } else {
        item->setChecked(true);
        SetAlwaysOnTop(Main, true);
    }
}

void EnterFullScreen()
{
    if (Main)
        Main->播放器->setFullScreen(true);
}

// Only switches full screen on, and only when it is off. The click position and keys are ignored.
void FullScreenOnDoubleClick(int, int, int)
{
    if (Main && !Main->播放器->fullScreen())
        Main->播放器->setFullScreen(true);
}
