// The desktop's controls of the player: the media-player remote control on
// the session bus (desktop shells, panels, the media keys), bound to the
// window's own routines, and keeping the screen on while a video plays.
#pragma once

#include <QString>

// Starts both for the main window (they end with it). Without a session bus
// the program runs as before. Returns the bus name of the remote control,
// empty when it is not published.
QString StartDesktopControls();

// Tells the desktop that the window's own controls moved the play position
// (a press on the position slider, a key).
void NotifyDesktopOfSeek();
