// The session bus, when this desktop session has one.
#pragma once

// True when a session bus is announced (DBUS_SESSION_BUS_ADDRESS, or the
// user bus socket of XDG_RUNTIME_DIR) and a connection to it is up. Never
// starts a bus of its own (no autolaunch), so a headless machine answers
// false at once.
bool SessionBusAvailable();
