// Editing the playlist (the rows of 超级列表框1): removing, moving, sorting,
// emptying, saving it to and filling it from list files, and keeping it
// between runs when the user asks for that.
//
// The current row is the row whose column 0 holds true under
// CurrentRowRole. Every edit here moves rows as whole items, so that role
// stays on its row; removing the playing row leaves the media playing.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include "library/PlayOn.h"
#include "library/PlaylistFile.h"

class QTreeWidgetItem;

// The play-on's marker of the current row.
inline constexpr int CurrentRowRole = kCurrentRowRole;

// The rows of the list as user-made rows: an address, its title, an empty
// duration, with no place to drop other rows onto (rows have no children).
QTreeWidgetItem *MakePlaylistRow(const QString &address, const QString &title);

// Appends rows, in batches, repainting between them as a drop does; then
// queues their durations. Returns false when the window went away meanwhile.
bool AppendPlaylistRows(const QList<PlaylistEntry> &entries);

// The selected rows' indexes, ascending.
QList<int> SelectedPlaylistRows();

// Removes the selected rows (the Delete key, "删除").
void RemoveSelectedPlaylistRows();
// Moves the selected rows one place up or down as a block ("上移", "下移").
void MoveSelectedPlaylistRows(int step);
// Moves the selected rows so that they stand before row target (the row
// count: at the end), in their order; a drag of rows inside the list.
void MoveSelectedPlaylistRowsTo(int target);
// "清空列表".
void ClearPlaylist();
// "按文件名排序": natural order of the rows' file names, stable; found off the
// window's thread and applied when the list has not changed meanwhile.
void SortPlaylistByFileName();
// "在文件夹中显示": the file manager shows the selected row's file.
void ShowPlaylistRowInFolder();

// The rows as list entries.
QList<PlaylistEntry> PlaylistEntries();
// Writes the list to path atomically; false with nothing changed on failure.
bool SavePlaylistTo(const QString &path);
// Reads path off the window's thread, then appends its entries and reports
// how many were added and skipped in the status line.
void OpenPlaylistFrom(const QString &path);
// The save and open dialogs of the context menu ("保存列表…", "打开列表…").
void SavePlaylistFromDialog();
void OpenPlaylistFromDialog();

// "退出时保存播放列表": the setting, and the list kept in the state folder.
bool KeepPlaylistOnExit();
void SetKeepPlaylistOnExit(bool on);
QString KeptPlaylistPath();
// At the window's close: the list written whole when the setting is on.
void SavePlaylistOnExit();
// At start: the kept list loaded when the setting is on.
void LoadKeptPlaylist();
