// The main window's created event and shutdown: settings read at start-up.
#pragma once

void InitMainWindow();
void LoadSettings();
void ShutDownPlayer();
