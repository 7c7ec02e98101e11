// The life of the process: start-up, the message loop and shutdown.
#pragma once

class MainWindow;

// Creates MainWindow from its definition, raises its created event
// (InitMainWindow), shows it and lays it out once.
MainWindow *CreateMainWindow();

void InitMainWindow();
void LoadSettings();
void ShutDownPlayer();

// The program entry after the application object exists: program state, exit
// routine, window, message loop. Returns the loop's exit code.
int RunProgram();
