#include "shell/PendingEvents.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace {

// Cleared by Qt itself at the very end of the object's destruction, after its
// children are gone.
QPointer<QObject> beingDestroyed;

} // namespace

void ProcessPendingEvents(QEventLoop::ProcessEventsFlags flags)
{
    if (EventPassesHeld())
        return;
    QCoreApplication::processEvents(flags);
}

void HoldEventPassesUntilDestroyed(QObject *object)
{
    beingDestroyed = object;
}

bool EventPassesHeld()
{
    return !beingDestroyed.isNull();
}
