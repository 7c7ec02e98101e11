/*
 * Applies the classic interval rule to a QTimer: a positive interval starts or restarts it, zero
 * or a negative value stops it, and the interval reads as 0 while the timer is stopped.
 */
#include "platform/Timer.h"

#include <QTimer>

void SetTimerInterval(QTimer *timer, int milliseconds)
{
    if (!timer)
        return;
    if (milliseconds <= 0) {
        timer->stop();
        timer->setInterval(0);
        return;
    }
    timer->start(milliseconds);
}

int TimerInterval(const QTimer *timer)
{
    return timer && timer->isActive() ? timer->interval() : 0;
}
