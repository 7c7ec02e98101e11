// The "文件时长" column of the playlist: a row's duration once it is known,
// from playing it or from reading the file in the background.
#pragma once

#include <QString>
#include <QStringList>

// "MM:SS" below one hour, "H:MM:SS" from one hour on, like the time label;
// empty for an unknown (zero, negative, not finite) duration.
QString FormatRowDuration(double seconds);

// Whole seconds of a column text FormatRowDuration made; -1 for an empty or
// other text.
qint64 RowDurationSeconds(const QString &text);

// Queues the local files among addresses for the background reader; the
// column of their rows fills in as results arrive. Network addresses are
// left alone.
void ReadRowDurations(const QStringList &addresses);

// The open media's duration (DurationSeconds) shown on the rows of its
// address; called once it plays.
void ShowOpenedDuration();

// Files queued or being read in the background (for tests and benches).
int PendingRowDurations();
