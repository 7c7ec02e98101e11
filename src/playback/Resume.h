// Resuming media where it was left: the position of a local file or of
// seekable network media of at least a minute is kept while it plays
// (every few seconds) and when it pauses, stops, gives way to other media
// or the window closes; opening the same media again starts it there, with
// a message in the picture. Not kept: live or unseekable streams, shorter
// media, discs, a position in the first 10 s or the last 5 % (media played
// to its end starts from the beginning next time).
//
// The positions live in library/ResumeStore, opened at the first media
// opened (never at start-up). A store that cannot be opened leaves the
// program playing without resume; the reason is logged once under the
// category "veko.resume".
//
// The setting [Program] Resume ("0" off, on by default) turns the whole of
// it off: nothing is read or written.
#pragma once

#include <QLoggingCategory>
#include <QString>

class QMenu;
class ResumeStore;

Q_DECLARE_LOGGING_CATEGORY(lcResume)

// Media is about to be opened: keeps the position of the media playing now
// (before the new open unloads it), makes address the current media and
// answers where it starts (0: the beginning).
double ResumeStartFor(const QString &address);
// Keeps the position of the current media now, if it is one to keep.
void KeepResumePosition();
// Other media than opened through ResumeStartFor (a disc) is about to play:
// keeps the current position and forgets the media.
void LeaveResumeMedia();
// The context menu's "从头播放": the current media from 0, its position
// forgotten.
void RestartFromBeginning();
// The context menu's "记忆播放位置".
bool ResumeEnabled();
void ToggleResume();
// Adds "从头播放" and the checkable "记忆播放位置" to a context menu.
void FillResumeMenuItems(QMenu *menu);
// Forgets every position (清空历史记录); false when the store cannot be
// written. Nothing to do when it was never made.
bool ClearResumePositions();
// Closes the store (the program's end); the next open opens it again.
void CloseResumeStore();

// The text the picture shows when media resumes at seconds.
QString ResumeNotice(double seconds);
// The store as opened now; nullptr before the first media or when it could
// not be opened. For tests and tools.
ResumeStore *OpenedResumeStore();
// Whether the position is due to be kept again (the timer of "every few
// seconds", which runs only while media plays). For tests and tools.
bool ResumeKeepingScheduled();
