// Playback speed: the choices of the 倍速 menu, a step up or down through
// them and back to normal. The speed lasts for the session, across media.
#pragma once

#include <QList>

class QMenu;

// 0.5 0.75 1.0 1.25 1.5 2.0 3.0
const QList<double> &SpeedChoices();
// Sets the speed (brought into 0.25..4) and shows it in the picture.
void SetPlaybackSpeed(double speed);
// One choice up (direction > 0) or down from the speed now.
void StepPlaybackSpeed(int direction);
void ResetPlaybackSpeed();
// "1.5×"
QString SpeedText(double speed);
// The choices as radio items, the speed now checked.
void FillSpeedMenu(QMenu *menu);
