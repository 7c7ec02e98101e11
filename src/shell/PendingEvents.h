// The routines' pending-event pass. Routines let the window repaint and
// answer the user in the middle of their work by running the pending events;
// every such pass goes through ProcessPendingEvents, so that none runs where
// it must not: inside the main window's destructor, when the window is
// destroyed without having been closed (its close runs ShutDownPlayer, whose
// own pass is allowed). Events run there could reach the half-destroyed
// window or delete what the destructor is still using.
#pragma once

#include <QEventLoop>

class QObject;

// Runs the pending events, unless a destruction held them (see below).
void ProcessPendingEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// From now until object is fully destroyed, ProcessPendingEvents does
// nothing. Called by the window's destructor on its way to release the player.
void HoldEventPassesUntilDestroyed(QObject *object);

// Whether passes are held now.
bool EventPassesHeld();
