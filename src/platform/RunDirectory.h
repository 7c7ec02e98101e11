// The run directory: the folder of the executable, without a trailing
// separator. Config.ini and skin/ lie in it.
#pragma once

#include <QString>

QString RunDirectory();

// Tests run the program in a temporary folder of their own.
void SetRunDirectory(const QString &folder);
