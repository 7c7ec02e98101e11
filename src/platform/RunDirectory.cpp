/*
 * Keeps two process-wide overrides in function-local statics. RunDirectory uses its override, else
 * ProgramDirectory, which uses its own override, else the executable's folder.
 */
#include "platform/RunDirectory.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overridden()
{
    static QString folder;
    return folder;
}

QString &programOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString RunDirectory()
{
    if (!overridden().isEmpty())
        return overridden();
    return ProgramDirectory();
}

QString ProgramDirectory()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void SetRunDirectory(const QString &folder)
{
    // An empty folder clears the override; cleanPath drops a trailing separator ("/tmp/run/"
    // becomes "/tmp/run").
    overridden() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

bool RunDirectoryIsSet()
{
    return !overridden().isEmpty();
}

void SetProgramDirectory(const QString &folder)
{
    programOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}
