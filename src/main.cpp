// Veko播放器: the program entry.
#include <QApplication>
#include <QDir>
#include <clocale>

#include "platform/Fonts.h"
#include "shell/Startup.h"

int main(int argc, char *argv[])
{
    // The video's GL widget moves into a full-screen window and back; shared
    // contexts let it keep its resources across the move. Sharing makes Qt
    // create a GL context at once, which on a machine without a GPU render
    // node loads a software rasteriser (tens of MB, 100+ ms) for a surface
    // that is never chosen there: share only where a GPU can render.
    if (!QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The engine needs the C numeric locale; QApplication has set the user's.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    return RunProgram();
}
