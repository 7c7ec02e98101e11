// Veko播放器: the program entry.
#include <QApplication>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/Fonts.h"
#include "platform/GlSharing.h"
#include "platform/QtTranslations.h"
#include "platform/desktop/SessionBus.h"
#include "platform/player/EngineLocale.h"

int main(int argc, char *argv[])
{
    SetProgramIdentity();
    CommandLine line;
    if (argc > 1) {
        // Help, version and a wrong option need no window system: the
        // command line is read before one is reached. A start without
        // arguments (the desktop's menu) has nothing to read.
        QCoreApplication reader(argc, argv);
        Q_UNUSED(reader);
        line = ReadCommandLine(ArgumentTexts(argc, argv));
    }
    if (line.ExitCode)
        return *line.ExitCode;
    ShareOpenGLContextsWhereGpu();
    HoldOffSessionBusLaunch();
    QApplication app(argc, argv);
    // The engine needs the C numeric locale; QApplication has set the user's.
    // Set here, before any engine's thread runs.
    UseEngineNumberLocale();
    InstallFontSubstitutions();
    InstallQtChineseTranslations();
    return RunProgram(line.Items);
}
