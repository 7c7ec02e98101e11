/*
 * Reads and writes Config.ini at State.SettingsPath through the platform ini functions, and turns
 * setting text into an int. Each reader and writer first checks that a path is set. With none,
 * reads give empty text and writes give false, and the disk is not touched. Writers and
 * SettingsTransaction create the file's folder before the ini layer opens the file.
 */
#include "shell/Settings.h"

#include "platform/IniFile.h"
#include "shell/ProgramState.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace {

// An installed program keeps Config.ini in a folder of the user's that may
// not exist yet: it is made at the first write, like the file.
void makeSettingsFolder()
{
    // path() is the folder that holds the file, not the file itself.
    const QString folder = QFileInfo(State.SettingsPath).path();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
}

} // namespace

QString ReadSetting(const QString &section, const QString &key)
{
    if (State.SettingsPath.isEmpty())
        return {};
    return ReadIniValue(State.SettingsPath, section, key);
}

bool WriteSetting(const QString &section, const QString &key, const QString &value)
{
    if (State.SettingsPath.isEmpty())
        return false;
    makeSettingsFolder();
    return WriteIniValue(State.SettingsPath, section, key, value);
}

QStringList ReadSettings(const QString &section, const QStringList &keys)
{
    // One empty text per key, so callers can still index the result by the position of each key.
    if (State.SettingsPath.isEmpty())
        return QStringList(keys.size(), QString());
    return ReadIniValues(State.SettingsPath, section, keys);
}

bool WriteSettings(const QString &section, const QList<std::pair<QString, QString>> &entries)
{
    if (State.SettingsPath.isEmpty())
        return false;
    makeSettingsFolder();
    return WriteIniValues(State.SettingsPath, section, entries);
}

SettingsTransaction::SettingsTransaction()
{
    if (State.SettingsPath.isEmpty())
        return;
    makeSettingsFolder();
    // The lock lives as long as this object. With no path it stays null, and the transaction then
    // does nothing.
    m_lock = std::make_unique<IniFileTransaction>(State.SettingsPath);
}

SettingsTransaction::~SettingsTransaction() = default;

int SettingToInt(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    // Digits accumulate in a qint64 so the range check runs before an int could overflow. For "
    // -42x", the blank is skipped, the sign is noted, 4 and then 42 are read, and the x stops the
    // loop, giving -42.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return 0; // out of range: no usable number
    }
    return int(negative ? -value : value);
}
