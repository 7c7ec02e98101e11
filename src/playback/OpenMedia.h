// Opening and playing media by address or through the open-file dialog, and
// the transport buttons.
#pragma once

#include <QString>

// The history tag that keeps an address out of the recent-media history.
inline const QString NoHistoryTag = QStringLiteral("不加入历史");

// An empty address asks for a file through the open-file dialog; a non-empty
// history tag keeps the address out of the history.
void OpenMedia(const QString &address = QString(), const QString &historyTag = QString());
void StartPlayback(const QString &address, const QString &historyTag = QString());
void RememberOpenFolder(const QString &path);

void ClickOpen();
void ClickPlay();
void ClickPause();
// Pauses what plays (or buffers), plays otherwise: Space, the context
// menu's 播放/暂停 and the desktop's play-pause key.
void ClickPlayPause();
void ClickStop();
