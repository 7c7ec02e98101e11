// Which recorded channel plays (the DVD menu's 左声道 / 右声道 / 立体声 and
// the video menu's 声道): the left one on both speakers, the right one, or
// both as recorded. For any media; lasts until changed, across media, and
// is not saved. The balance slider acts on the result.
#pragma once

class QMenu;

// 1 left, 2 right, 3 both; the chosen menu item alone is checked.
void ChooseAudioChannel(int choice);
// The choice now: 0 none made yet, else 1..3.
int CurrentAudioChannel();
void FillChannelMenu(QMenu *menu);
