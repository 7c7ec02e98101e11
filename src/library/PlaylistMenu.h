// The playlist's context menu, made from the list's state at the moment it
// opens (what is selected, the two settings).
#pragma once

class QMenu;
class QWidget;

// The menu for the list as it is now; the caller owns it.
QMenu *BuildPlaylistMenu(QWidget *parent);

// Opens the menu at (x, y) of the list's viewport (a right-click there).
void ShowPlaylistMenu(int x, int y, int keys);

// The Delete key in the list: the selected rows are removed.
void DeletePlaylistSelection();
