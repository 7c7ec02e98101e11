// Where an input event lands, for the program's own keys, wheel and context
// menu: the windows that show the player, and the video itself.
#pragma once

class QWidget;

// In the main window, or in the window that shows the video in full screen.
bool InPlayerWindow(const QWidget *w);

// Over the video: the player or its picture, in the window or full screen.
bool OverVideo(const QWidget *w);
