// The user's words for why an open failed, shown as the status line's
// tooltip while the failure is the latest news.
#pragma once

#include "platform/player/PlayerFailure.h"

#include <QString>

// One Chinese text per kind; empty for PlayerFailure::Kind::None.
QString FailureText(PlayerFailure::Kind kind);
