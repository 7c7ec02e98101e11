// Profile (INI) reading and writing with the classic semantics: every call
// goes to the file, names match without regard to case, and a write replaces
// one value in place, keeping every other byte of the file.
//
// Format. A line ends at LF; a CR right before the LF (or at the very end of
// the file) belongs to the line end. A line whose first non-blank character
// is '[' starts a section, named by the text up to the last ']' of the line
// (the rest of the line when there is none); ';' as first non-blank character
// makes a comment; any other line with a '=' is an entry: the key is the text
// before the first '=', the value everything after it. Blanks (spaces and
// tabs) around names and values are ignored. Names match without regard to
// case (Unicode case folding). The first section of a name is the one used,
// and in it the first entry of a key. Other lines are ignored. A leading
// UTF-8 byte order mark is skipped and kept.
//
// Encoding. A file that is valid UTF-8 is UTF-8; any other file is GB18030
// (a superset of GBK, so files written by the Windows build read). Text
// written into a file takes the encoding of the rest of that file; a new file
// is UTF-8.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The value of key in section; absent file, section or key gives "". An
// unreadable file, a folder of that name or a file larger than 256 MiB reads
// as absent.
QString ReadIniValue(const QString &file, const QString &section, const QString &key);

// Replaces (or creates) one value. The new file replaces the old atomically
// (written beside it, then renamed over it) and keeps its permissions.
// Returns false when the file could not be written; the old file is then
// untouched. A write is refused (false) when it could not be read back as
// written:
//  - the value, section or key holds a line break (CR or LF), which would
//    otherwise add lines to the file;
//  - the key is empty, holds '=' or starts with '[' or ';';
//  - the entry would not read back as written: a name or the value holds
//    text no encoding can store (a lone UTF-16 surrogate), or, in a GB18030
//    file, the value would turn the file into UTF-8 and so change which
//    entry the key names.
// Blanks around the value are not written (a read would drop them anyway).
// Unfinished writes of a process that was killed leave a file named like
// "Config.ini.veko-Ab3dEf" beside the file; the first write of a process
// removes such leftovers.
// A write holds the file's lock (see IniFileTransaction) and reads the file
// under it, so writes of several processes never undo one another; false
// when the lock could not be had within a few seconds. A file that is a
// symbolic link is written through to its target, which is replaced the
// same way (the temporary file beside the target); the link stays.
bool WriteIniValue(const QString &file, const QString &section, const QString &key, const QString &value);

// Holds the lock of a settings file while it lives: writes of other
// processes (and other threads) wait until it ends, so reads and writes made
// under it form one step, as in read-modify-write. Re-entrant: writes and
// transactions of the same thread under it take no lock of their own. The
// lock is a file beside the (link-resolved) file, "Config.ini.veko-lock",
// removed when the hold ends; one left by a killed process holds nothing (the
// system released its lock) and the next writer takes it over. isLocked() is
// false when the lock could not be had (a folder that cannot be written,
// another holder for more than ten seconds).
class IniFileTransaction {
public:
    explicit IniFileTransaction(const QString &file);
    ~IniFileTransaction();
    IniFileTransaction(const IniFileTransaction &) = delete;
    IniFileTransaction &operator=(const IniFileTransaction &) = delete;

    bool isLocked() const { return m_locked; }
    // The file a write goes to: the given one with symbolic links resolved.
    const QString &target() const { return m_target; }

private:
    QString m_target;
    bool m_locked = false;
};

// Several keys of one section from one reading of the file, in the order
// given; each reads as ReadIniValue would.
QStringList ReadIniValues(const QString &file, const QString &section, const QStringList &keys);

// Several values of one section in one atomic rewrite, applied in order:
// the file holds all of them afterwards, or (false) none of them, when any
// one would be refused by WriteIniValue or the file could not be written.
bool WriteIniValues(const QString &file, const QString &section, const QList<std::pair<QString, QString>> &entries);

// The same operations on file contents in memory, for tools and tests.
// IniValueFromBytes reads as ReadIniValue does; IniContentWithValue gives the
// content a write would store, or nothing when the write is refused.
QString IniValueFromBytes(const QByteArray &content, const QString &section, const QString &key);
QStringList IniValuesFromBytes(const QByteArray &content, const QString &section, const QStringList &keys);
std::optional<QByteArray> IniContentWithValue(
    const QByteArray &content, const QString &section, const QString &key, const QString &value);
