// Work on a thread of its own that nobody waits for, its result handed back
// to the window's thread.
#pragma once

#include <QObject>
#include <functional>

// Runs work on a new detached thread (not Qt's global pool, which the exit
// waits for). The function work returns is then run on context's thread,
// unless context has been destroyed by then; the exit never waits for work.
void RunDetached(QObject *context, std::function<std::function<void()>()> work);
