// Audio tracks and subtitle tracks of the media that plays: the video
// menu's 音轨 and 字幕 submenus.
#pragma once

class QMenu;

void FillAudioTrackMenu(QMenu *menu);
void FillSubtitleMenu(QMenu *menu);
