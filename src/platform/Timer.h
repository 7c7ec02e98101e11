// Timers keep the classic interval rule: writing a non-zero interval starts
// the timer (or restarts its count), writing 0 stops it.
#pragma once

class QTimer;

void SetTimerInterval(QTimer *timer, int milliseconds);
int TimerInterval(const QTimer *timer);
