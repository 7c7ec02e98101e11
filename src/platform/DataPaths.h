// Where the program keeps its settings file and finds its skins. One routine
// decides both; everything else asks it.
//
// A program folder that holds skin/ is a run directory (the build folder, a
// portable copy): Config.ini lies beside the executable when that folder is
// writable, and skin/ is the only skin folder. An installed program
// (PREFIX/bin without skin/ beside it) keeps Config.ini in
// $XDG_CONFIG_HOME/veko/ and reads the user's $XDG_DATA_HOME/veko/skin/
// before the installed PREFIX/share/veko/skin/.
//
// Files the program keeps for itself (not settings: positions to resume
// from, and the like) go to the state folder: the folder of Config.ini for a
// program that keeps Config.ini beside itself, otherwise
// $XDG_STATE_HOME/veko/ (default ~/.local/state/veko/). Nothing is created
// here; whoever writes there first makes the folder.
#pragma once

#include <QString>
#include <QStringList>

struct DataPaths {
    QString SettingsFile;
    // The skin folders in search order; the first is the main one.
    QStringList SkinFolders;
    // Where the program keeps what it saves for itself between runs (the
    // playlist kept at exit): beside Config.ini in a run directory, else
    // $XDG_STATE_HOME/veko/ (default ~/.local/state/veko/). Made when first
    // written.
    QString StateFolder;
};

// The paths for an executable in programFolder, with the XDG variables of
// this process.
DataPaths DecideDataPaths(const QString &programFolder);

// The paths of this program: the run directory a test set (always a run
// directory), or the decision for the folder of the executable.
DataPaths ProgramDataPaths();

// The state folder of this program (ProgramDataPaths().StateFolder).
QString StateFolder();
