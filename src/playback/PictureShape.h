// The picture's shape: the media's own, 4:3 or 16:9 (the 显 示 menu's
// 默认比例 / 标准显示器 / 宽屏显示器 and the video menu's 画面). The choice
// lasts until changed, across media, and is not saved.
#pragma once

class QMenu;

// 1 the media's own, 2 4:3, 3 16:9; the chosen menu item alone is checked.
void ChooseAspect(int choice);
// The choice now (1..3).
int CurrentAspect();
// The three choices, the one now checked.
void FillAspectMenu(QMenu *menu);
