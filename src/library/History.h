// The recent-media history: the five addresses most recently started, kept
// only in section Notelist of Config.ini (key "1" the newest), and the five
// history items of the play menu that show them.
#pragma once

#include <QString>

// Shifts the stored list down by one slot and puts address on top.
void RecordHistory(const QString &address);

// Rebuilds the history items and "清空历史记录" from the file.
void RefreshHistoryMenu();

// Plays entry n (1..5) again without recording it; other n do nothing.
void PlayHistoryEntry(int n);

// Empties the five entries, tells the user, and refreshes the menu.
void ClearHistory();

// The caption of history item n for a stored entry: "n. " and the name after
// the last separator, or the whole entry when it yields no name; a name too
// wide for the menu shortened in the middle; "&" doubled so that the menu
// shows it instead of making an access key.
QString HistoryCaption(int n, const QString &entry);
