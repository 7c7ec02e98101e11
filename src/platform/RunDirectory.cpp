#include "platform/RunDirectory.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overridden()
{
    static QString folder;
    return folder;
}
}

QString RunDirectory()
{
    if (!overridden().isEmpty())
        return overridden();
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void SetRunDirectory(const QString &folder)
{
    overridden() = QDir::cleanPath(folder);
}
