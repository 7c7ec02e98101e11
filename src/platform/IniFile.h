// Profile (INI) reading and writing with the classic semantics: every call
// goes to the file, names match without regard to case, and a write replaces
// one value in place, keeping every other byte of the file.
#pragma once

#include <QString>

// The value of key in section; absent file, section or key gives "".
QString ReadIniValue(const QString &file, const QString &section, const QString &key);

// Replaces (or creates) one value. The new file replaces the old atomically.
// Returns false when the file could not be written; the old file is then
// untouched.
bool WriteIniValue(const QString &file, const QString &section, const QString &key,
                   const QString &value);
