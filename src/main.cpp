// Veko播放器: the program entry.
#include <QApplication>
#include <clocale>

#include "platform/Fonts.h"
#include "shell/Startup.h"

int main(int argc, char *argv[])
{
    // The video's GL widget moves into a full-screen window and back; shared
    // contexts let it keep its resources across the move.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The engine needs the C numeric locale; QApplication has set the user's.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    return RunProgram();
}
