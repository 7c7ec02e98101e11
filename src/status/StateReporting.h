// The status line follows the player: a text for each open state and each
// play state, and the play states switch the clocks and set up the position
// slider. A failed open (Ready with no media open) reads " 无法打开媒体文件",
// and the line's tooltip says why (cleared when the next open begins).
// A handler that runs inside another's leaves its later state's text last.
#pragma once

#include <QString>
#include <functional>

// Handler of the player's OpenStateChange notification.
void ReportOpenState(int NewState);

// Handler of the player's StatusChange notification; reads playState itself.
void ReportPlayState();

// Handler of the player's FailureExplained notification: while the failed
// open is shown, the tooltip follows the reason the player knows now.
void ReportOpenFailure();

// The texts of the two state tables; a value without a row gives a null text.
QString OpenStateText(int openState);
QString PlayStateText(int playState);

// What became of the media given last, as its play states tell: it started
// playing, it played to its end, or it could not be opened.
enum class PlayOutcome { Playing, Ended, OpenFailed };
// Told once the state's own steps (clocks, player, status line) have run.
// One listener; an empty function removes it.
void SetPlayOutcomeListener(std::function<void(PlayOutcome)> listener);
