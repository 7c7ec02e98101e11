// The context menu of the video area: a right-click on the player, in the
// window and in full screen. It is built from the state at the moment it
// opens (never waiting for the engine); the keys beside its items are
// handled by KeyControls, not by the menu.
#pragma once

class QMenu;
class QWidget;

// The menu as it would open now; the caller owns it.
QMenu *BuildVideoMenu(QWidget *parent);
// Opens the menu on a right-click over the video; it ends with the window.
void InstallVideoMenu();
