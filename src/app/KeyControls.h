// Keys and the mouse wheel of the main window (and of the full-screen
// video): Space plays or pauses, Left/Right seek 5 s, Up/Down and the wheel
// over the video move the volume slider, F or F11 switch full screen, B and
// V step to the next audio and subtitle track, Z and X move the subtitles
// 0.5 s earlier and later, Shift+Z takes the delay back to none, ] and [
// step the speed up and down and Backspace sets it back to normal, S takes
// a screenshot, L sets the A-B loop's points or clears it, M mutes. They
// go through the routines of the window's own controls, and never take a
// key from a text field, a menu or a dialog.
#pragma once

// Installs them for the main window; they end with it.
void InstallKeyControls();
