// The playback engine is loaded when the user shows an intent to play, not
// at every start: a start that only looks at the window never maps it. The
// moments: the play menu opens, the open or network dialog shows, a drag
// enters a window of the program, a playlist row is selected. The user's time
// in the menu or dialog hides the load; a use before it is done waits for it.
#pragma once

// Watches for the first intent (call once the main window exists).
void LoadEngineOnIntent();

// Starts loading now (items were given, or arrived from outside).
void LoadEngineNow();
