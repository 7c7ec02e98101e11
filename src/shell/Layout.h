// The arithmetic layout of the main window and its playlist panel.
#pragma once

#include <QSize>

class MainWindow;

// Lays the units out for the client size; the window is kept no smaller
// than MinimumClientSize.
void LayoutMainWindow();
// The smallest client area at which the units the layout places do not lie
// over each other, worked out from the units' own sizes.
QSize MinimumClientSize(MainWindow *m);
void TogglePlaylistPanel();
void RollupGroupChanged(int group = 0);
