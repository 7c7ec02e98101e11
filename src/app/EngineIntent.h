// The playback engine is loaded when the user shows an intent to play, not
// at every start: a start that only looks at the window never maps it. The
// moments: the play menu opens, the open or network dialog shows, a playlist
// row is selected, files dropped on the window are in the list. The user's
// time in the menu or dialog hides the load; a use before it is done waits
// for it.
//
// Not while a drop is being taken in: the dynamic loader holds its lock for
// the whole load of the engine's libraries, and the window's thread needs
// that lock on the first call of a function of any library loaded at run
// time (Qt's plugins and theirs), which a drop of thousands of rows makes.
// Loading from the drag's entry held such a drop for 60-80 ms.
#pragma once

// Watches for the first intent (call once the main window exists).
void LoadEngineOnIntent();

// Starts loading now (items were given, or arrived from outside).
void LoadEngineNow();
