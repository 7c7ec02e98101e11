#include "app/Program.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "app/DesktopControls.h"
#include "app/KeyControls.h"
#include "app/Routines.h"
#include "platform/player/MediaPlayer.h"
#include "shell/Layout.h"
#include "shell/ProgramState.h"

MainWindow *CreateMainWindow()
{
    auto *window = new MainWindow(MainWindowRoutines());
    Main = window;
    window->raiseCreated();
    window->show();
    // The first size change normally lays the window out; make sure the
    // stored panel state has taken effect before the user can act.
    LayoutMainWindow();
    return window;
}

int RunProgram()
{
    CreateProgramState();
    std::atexit(ReleaseProgramState);
    CreateMainWindow();
    InstallKeyControls();
    // The window is shown; the engine loads while the user looks at it.
    QTimer::singleShot(0, [] { MediaPlayer::preloadEngine(); });
    QTimer::singleShot(0, [] { StartDesktopControls(); });
    return QApplication::exec();
}
