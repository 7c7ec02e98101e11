// Audio tracks and subtitles of the media open: the menus that list them,
// the choices the user makes there or by key, each confirmed by a short
// message in the picture. Nothing here changes the open or play state.
#pragma once

#include <QString>

class QMenu;

// Fill an empty submenu with the tracks as the player last reported them,
// without waiting for the engine: every audio track (the current one
// checked); every subtitle track with 关闭字幕, 加载字幕文件…, 第二字幕 and
// the subtitle delay.
void FillAudioTrackMenu(QMenu *menu);
void FillSubtitleMenu(QMenu *menu);

void SelectAudioTrack(int id);
// 0 hides the subtitle.
void SelectSubtitleTrack(int id);
void SelectSecondarySubtitle(int id);
// The next audio track; the next subtitle track, 关闭 after the last.
void NextAudioTrack();
void NextSubtitleTrack();

void StepSubtitleDelay(double seconds);
void ResetSubtitleDelay();

// Loads a subtitle file for the media open and shows it at once.
void LoadSubtitleFile(const QString &path);
// Asks for a subtitle file (a dialog over the main window) and loads it.
void ChooseSubtitleFile();
