/*
 * Turns on shared OpenGL contexts only when /dev/dri lists a renderD* node.
 */
#include "platform/GlSharing.h"

#include <QCoreApplication>
#include <QDir>

void ShareOpenGLContextsWhereGpu()
{
    if (!QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
