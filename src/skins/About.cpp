#include "skins/About.h"

#include <QPointer>

#include "shell/ProgramState.h"
#include "ui/AboutWindow.h"

void ShowAboutWindow()
{
    // Owned by the main window: the window system keeps it above that window
    // (which may stay on top of all others) and it opens centred on it.
    // Modal with a loop of its own: the main window's player notifications
    // and clocks keep running meanwhile. On the heap, guarded: its owner may
    // be destroyed by an event handled while it is open.
    QPointer<AboutWindow> window = new AboutWindow(Main);
    window->exec();
    delete window.data();
}
