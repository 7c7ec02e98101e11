// The session bus, when this desktop session has one.
#pragma once

// True when a session bus is announced (DBUS_SESSION_BUS_ADDRESS, or the
// user bus socket of XDG_RUNTIME_DIR) and a connection to it is up. Never
// starts a bus of its own (no autolaunch), so a headless machine answers
// false at once.
bool SessionBusAvailable();

// Qt's accessibility bridge asks for the session bus while the first window
// is made. With no bus announced, the bus library would then launch one
// (dbus-launch, seconds) and the window would wait for it. Call before the
// application object: when no bus is announced, the bus address is set to
// one that cannot exist, so that ask fails at once.
void HoldOffSessionBusLaunch();

// Restores the environment the program was started with once the window is
// up (for programs it starts later); Qt keeps the failed connection and does
// not ask again.
void ReleaseSessionBusLaunchHold();
