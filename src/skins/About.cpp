#include "skins/About.h"

#include "ui/AboutWindow.h"

void ShowAboutWindow()
{
    // Modal with a loop of its own: the main window's player notifications
    // and clocks keep running meanwhile.
    AboutWindow window;
    window.exec();
}
