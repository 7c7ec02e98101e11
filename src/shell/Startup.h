// The main window's created event and shutdown: settings read at start-up.
#pragma once

void InitMainWindow();
void LoadSettings();
void ShutDownPlayer();
// Ends the program as closing the main window does.
void ExitProgram();
