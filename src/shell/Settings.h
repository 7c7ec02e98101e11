// Access to Config.ini at SettingsPath: read at the moment a value is needed,
// written at the moment it changes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class IniFileTransaction;

// Absent file, section or key reads as the empty text.
QString ReadSetting(const QString &section, const QString &key);

// Replaces one value; false when the file could not be written.
bool WriteSetting(const QString &section, const QString &key, const QString &value);

// Several keys of one section, from one reading of the file.
QStringList ReadSettings(const QString &section, const QStringList &keys);

// Several values of one section in one rewrite of the file: all or none.
bool WriteSettings(const QString &section, const QList<std::pair<QString, QString>> &entries);

// While one lives, the reads and writes of Config.ini made in between form
// one step: another window's writes wait until it ends, so a value read and
// written back in it loses no change made meanwhile. Nested ones join the
// outer one.
class SettingsTransaction {
public:
    SettingsTransaction();
    ~SettingsTransaction();
    SettingsTransaction(const SettingsTransaction &) = delete;
    SettingsTransaction &operator=(const SettingsTransaction &) = delete;

private:
    std::unique_ptr<IniFileTransaction> m_lock;
};

// The classic text-to-integer conversion of a setting: leading blanks and a
// sign, then digits; anything else ends the number; no digits gives 0.
int SettingToInt(const QString &text);
