// Playing on through the playlist: the current row (the row whose media was
// started last), previous and next, and what follows the end of a row's media
// by the play mode.
//
// The current row is the row whose column-0 data kCurrentRowRole is true; it
// is shown in bold with a "▶" before its title and scrolled into view, and
// the user's selection is left as it is. Moving a row (take and insert) keeps
// the mark; a removed row is no longer current, and its media plays on to its
// end with nothing after it.
//
// Media reaching its end (play state MediaEnded) while it is the current
// row's starts the next row by the mode, from a queued call once the end's own
// steps have run. A row that cannot be opened is passed over once its failure
// has shown for kFailureShownMs; when as many rows failed in a row as the list
// has, it stops. A stop by the user never plays on.
#pragma once

#include <Qt>
#include <functional>

#include "library/PlayMode.h"

class QString;
class QTreeWidgetItem;

constexpr int kCurrentRowRole = Qt::UserRole + 1;
// Column-0 data of the rows 随机播放 has played in the present round.
constexpr int kPlayedThisRoundRole = Qt::UserRole + 64;
constexpr int kFailureShownMs = 2000;

// Follows the main window's player and list; once per window.
void InstallPlayOn();

// Plays the row's address through StartPlayback and makes it the current row,
// recorded in the history as a double-click records it.
void PlayRow(QTreeWidgetItem *row);
QTreeWidgetItem *CurrentRow();

// The user's previous and next (keys, the desktop's remote control): the row
// before or after the current one by the mode. Without a row to go to, nothing.
void PlayNextRow();
void PlayPreviousRow();
bool HasNextRow();
bool HasPreviousRow();

// The first row whose address is the given one, or null.
QTreeWidgetItem *RowOfAddress(const QString &address);

// Runs open (which opens the row's address some other way, e.g. OpenMedia);
// media it starts with the row's address makes the row the current one.
void OpenAsRow(QTreeWidgetItem *row, const std::function<void()> &open);

// A stop by the user: an advance already waiting is dropped.
void CancelPlayOn();

// Told whenever the current row or the mode changes (one listener).
void SetPlayOnListener(std::function<void()> listener);
// Called by the mode's setter.
void PlayModeChanged();
