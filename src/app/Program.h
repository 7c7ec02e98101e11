// The program's wiring: the main window made from its definition and bound to
// the routines, and the life of the process around it.
#pragma once

class MainWindow;

// Creates MainWindow from its definition, raises its created event
// (InitMainWindow), shows it and lays it out once.
MainWindow *CreateMainWindow();

// The program entry after the application object exists: program state, exit
// routine, window, message loop. Returns the loop's exit code.
int RunProgram();
