// Access to Config.ini at SettingsPath: read at the moment a value is needed,
// written at the moment it changes.
#pragma once

#include <QString>

// Absent file, section or key reads as the empty text.
QString ReadSetting(const QString &section, const QString &key);

// Replaces one value; false when the file could not be written.
bool WriteSetting(const QString &section, const QString &key, const QString &value);

// The classic text-to-integer conversion of a setting: leading blanks and a
// sign, then digits; anything else ends the number; no digits gives 0.
int SettingToInt(const QString &text);
