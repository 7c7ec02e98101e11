/*
 * Defines each declared category, with warnings and worse on and debug and info off by default.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcPlayer, "veko.player", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEngine, "veko.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "veko.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "veko.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlaylist, "veko.playlist", QtWarningMsg)
