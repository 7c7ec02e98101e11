// The main window's created event and shutdown: settings read at start-up.
#pragma once

void InitMainWindow();
void LoadSettings();
// Closing the window: the player stopped and closed, then one pass over the
// pending events.
void ShutDownPlayer();
// The same without the pending-event pass, for a window destroyed unclosed.
void ReleasePlayer();
// Ends the program as closing the main window does.
void ExitProgram();
