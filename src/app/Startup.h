// The main window's created event and shutdown: settings read at start-up.
#pragma once

void InitMainWindow();
void LoadSettings();
// Closing the window: the player stopped and closed, then one pass over the
// pending events.
void ShutDownPlayer();
// The same without the pending-event pass.
void ReleasePlayer();
// A window destroyed unclosed: the player is released, and no pending-event
// pass runs until the window is gone.
void ReleasePlayerInDestruction();
// Ends the program as closing the main window does.
void ExitProgram();
