// The program's wiring: the main window made from its definition and bound to
// the routines, and the life of the process around it.
#pragma once

#include <QStringList>

class MainWindow;

// Creates MainWindow from its definition, raises its created event
// (InitMainWindow), shows it and lays it out once.
MainWindow *CreateMainWindow();

// The program's name, version and desktop id; set before any application
// object exists.
void SetProgramIdentity();

// The program entry after the application object exists: a hand-over of the
// items to a running player, or program state, exit routine, window, the
// items opened, message loop. Returns the exit code.
int RunProgram(const QStringList &items = {});
