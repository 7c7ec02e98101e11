// The current media's duration, in whole seconds, as the position slider's
// range.
#pragma once

#include <QString>

// Reads "Duration" of the current media into DurationSeconds and makes it
// the maximum of 进度滑块条.
void ReadMediaInfo();

// Whole seconds of a duration text: the fraction dropped; an empty text or
// one that is not a number gives 0.
qint32 DurationTextToSeconds(const QString &text);
