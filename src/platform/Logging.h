// The program's log categories. Messages go to standard error (the journal
// when the desktop started the program). Warnings and worse are on by
// default; QT_LOGGING_RULES switches the detail, e.g.
//   QT_LOGGING_RULES="veko.*.debug=true" veko film.mp4
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)   // veko.player: opening and playing media
Q_DECLARE_LOGGING_CATEGORY(lcEngine)   // veko.engine: the playback engine's own messages
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // veko.settings: settings and other stored files
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)  // veko.desktop: session bus, screen saver, hand-over
Q_DECLARE_LOGGING_CATEGORY(lcPlaylist) // veko.playlist: playlist and history
