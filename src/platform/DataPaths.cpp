/*
 * Chooses the settings file, skin folders and state folder from where the executable lies, and a
 * test's run directory bypasses that choice. DecideDataPaths treats the folder as installed only
 * when skin/ is absent beside it but present under ../share/veko/skin.
 */
#include "platform/DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/ApplicationId.h"
#include "platform/RunDirectory.h"

namespace {

const QString kSettingsName = QStringLiteral("Config.ini");
const QString kSkinName = QStringLiteral("skin");

DataPaths runDirectoryPaths(const QString &folder)
{
    // A run directory keeps everything in the one folder: Config.ini, skin/ and the state files.
    return {folder + u'/' + kSettingsName, {folder + u'/' + kSkinName}, folder};
}

// $XDG_STATE_HOME when set to an absolute path, else ~/.local/state.
QString stateHome()
{
    const QString given = qEnvironmentVariable("XDG_STATE_HOME");
    if (!given.isEmpty() && QDir::isAbsolutePath(given))
        return QDir::cleanPath(given);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

} // namespace

DataPaths DecideDataPaths(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    const QString name = QString::fromLatin1(kExecutableName);
    const QString beside = folder + u'/' + kSkinName;
    const QString installed = QDir::cleanPath(folder + QStringLiteral("/../share/") + name + u'/' + kSkinName);
    // Example: /usr/bin without skin/ but with /usr/share/veko/skin is installed; a build folder
    // holding skin/ is not, even when ../share exists.
    const bool isInstalled = !QFileInfo(beside).isDir() && QFileInfo(installed).isDir();

    DataPaths paths;
    // Root may write anywhere; an installed program still keeps its settings
    // out of PREFIX/bin, where no package manager would remove them.
    if (!isInstalled && QFileInfo(folder).isWritable()) {
        paths.SettingsFile = folder + u'/' + kSettingsName;
        paths.StateFolder = folder;
    } else {
        paths.StateFolder = stateHome() + u'/' + name;
        paths.SettingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name
            + u'/' + kSettingsName;
    }
    if (QFileInfo(beside).isDir()) {
        paths.SkinFolders = {beside};
    } else {
        paths.SkinFolders
            = {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + name + u'/' + kSkinName,
                installed};
        // When the user's data folder and the installed one name the same path, only one search
        // entry is kept.
        paths.SkinFolders.removeDuplicates();
    }
    return paths;
}

DataPaths ProgramDataPaths()
{
    if (RunDirectoryIsSet())
        return runDirectoryPaths(RunDirectory());
    return DecideDataPaths(ProgramDirectory());
}
