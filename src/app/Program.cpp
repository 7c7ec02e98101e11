#include "app/Program.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdlib>

#include "app/HandOver.h"
#include "app/DesktopControls.h"
#include "app/EngineIntent.h"
#include "app/KeyControls.h"
#include "app/VideoMenu.h"
#include "app/Routines.h"
#include "library/PlayOn.h"
#include "platform/ApplicationId.h"
#include "platform/desktop/SessionBus.h"
#include "playback/GivenItems.h"
#include "shell/Layout.h"
#include "shell/ProgramState.h"

MainWindow *CreateMainWindow()
{
    auto *window = new MainWindow(MainWindowRoutines());
    Main = window;
    InstallPlayOn();
    window->raiseCreated();
    window->show();
    // The first size change normally lays the window out; make sure the
    // stored panel state has taken effect before the user can act.
    LayoutMainWindow();
    return window;
}

void SetProgramIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kExecutableName));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEKO_VERSION));
    // Docks and task bars find the desktop entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

int RunProgram(const QStringList &items)
{
    if (HandOverToRunningPlayer(items))
        return 0;
    AnswerLaterStarts();
    // Every window of the program, dialogs included, shows it.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ui/veko.png")));
    CreateProgramState();
    std::atexit(ReleaseProgramState);
    CreateMainWindow();
    // Given items, the engine loads as soon as the window is made, while it
    // maps and paints. Not earlier, in parallel with making it: the dynamic
    // loader holds its lock for the whole load, and making the window needs
    // it (Qt's plugins), so the window mapped 100 ms later and the first
    // picture came no sooner.
    if (!items.isEmpty())
        LoadEngineNow();
    ReleaseSessionBusLaunchHold();
    InstallKeyControls();
    InstallVideoMenu();
    LoadEngineOnIntent();
    if (!items.isEmpty())
        QTimer::singleShot(0, [items] { OpenGivenItems(items); });
    QTimer::singleShot(0, [] { StartDesktopControls(); });
    return QApplication::exec();
}
