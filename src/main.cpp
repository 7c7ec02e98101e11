// Veko播放器: the program entry.
#include <QApplication>
#include <clocale>

#include "platform/Fonts.h"
#include "platform/GlSharing.h"
#include "platform/QtTranslations.h"
#include "app/Program.h"

int main(int argc, char *argv[])
{
    ShareOpenGLContextsWhereGpu();
    QApplication app(argc, argv);
    // The engine needs the C numeric locale; QApplication has set the user's.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    InstallQtChineseTranslations();
    return RunProgram();
}
