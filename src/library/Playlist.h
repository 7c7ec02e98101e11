// The playlist: the rows of 超级列表框1, filled by files dropped on the main
// window; a double-click plays a row. The list view is the only store.
#pragma once

#include <QString>

// Appends one row per dropped path (paths separated by CR LF), a dropped
// folder's media files in its place; then opens the roll-up panel's "播放列表"
// group. The durations of local files are read in the background.
void AddDroppedFiles(const QString &dropped);

// The name of a path without its folders and without its extension.
QString FileTitleFromPath(const QString &path);

// Plays the focused row (or else the first selected) as the current row and
// records it in the history.
void PlayListSelection();
