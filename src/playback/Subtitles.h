// Subtitle files dropped on the window.
#pragma once

#include <QString>

// Whether the path names a subtitle file (.srt .ass .ssa .vtt .sub).
bool IsSubtitleFile(const QString &path);

// Handler of a drop (paths separated by CR LF): while a video is open, its
// subtitle files are loaded as that video's subtitles and shown at once;
// every other path goes to the playlist (AddDroppedFiles).
void TakeDroppedFiles(const QString &dropped);
