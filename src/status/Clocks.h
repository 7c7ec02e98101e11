// The three clocks of the status area: the real-time clock (time label and
// position slider every second), the buffering clock (buffering read-out
// every 600 ms) and the play clock (empties the status line once, 5 s after
// playback starts).
#pragma once

#include <QString>

// Each writes one timer interval and does nothing else.
void StartRealTimeClock();
void StopRealTimeClock();
void StartBufferingClock();
void StopBufferingClock();
void StartPlayClock();
void StopPlayClock();

// Timer handlers.
void ShowPlayPosition();
void ShowBufferingProgress();
void ClearPlayingNotice();

// The buffering read-out for buffering progress b and download progress d,
// without the leading blank the status line adds.
QString BufferingProgressText(int bufferingProgress, int downloadProgress);
