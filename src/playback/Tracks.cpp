/*
 * Both fillers add nothing to the menu they are given.
 */
#include "playback/Tracks.h"

#include <QMenu>

void FillAudioTrackMenu(QMenu *menu)
{
    Q_UNUSED(menu);
}

void FillSubtitleMenu(QMenu *menu)
{
    Q_UNUSED(menu);
}
