// The run directory: the folder of the executable, without a trailing
// separator. Config.ini and skin/ lie in it; platform/DataPaths decides where
// they go when the program is installed.
#pragma once

#include <QString>

QString RunDirectory();

// The folder of the executable; a folder a test gives in its place.
QString ProgramDirectory();

// Tests run the program in a temporary folder of their own, which is always a
// run directory (settings and skins there only).
void SetRunDirectory(const QString &folder);
bool RunDirectoryIsSet();

// Tests place the program in a folder of their choice (an installed
// prefix's bin/); its paths are then decided as for an executable there.
void SetProgramDirectory(const QString &folder);
