// The about window, shown from "关于Veko".
#pragma once

// Creates AboutWindow anew and shows it modally, owned by the main window and
// centred on it; returns when the user has closed it, and the window is gone
// by then.
void ShowAboutWindow();
