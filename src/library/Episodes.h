// "自动添加同文件夹的剧集": opening a local file also adds the other episodes
// of its series from its folder (files whose names differ from its name
// only in their numbers) and makes its row the current one.
#pragma once

#include <QString>

bool AddEpisodesOnOpen();
void SetAddEpisodesOnOpen(bool on);

// When the setting is on: reads path's folder off the window's thread, then
// puts the episodes missing from the list around path's row (or at the end
// when it has none), in natural order, and marks path's row current.
void AddEpisodesOf(const QString &path);
