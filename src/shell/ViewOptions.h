// View options of the menu bar: always on top and full screen.
#pragma once

void ToggleAlwaysOnTop();
void EnterFullScreen();
void FullScreenOnDoubleClick(int x, int y, int keys);
