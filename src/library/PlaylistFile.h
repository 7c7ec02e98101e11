// Playlist files in the UTF-8 M3U form (.m3u8): "#EXTM3U", then for each
// entry an optional "#EXTINF:<seconds or -1>,<title>" line and the entry's
// local path or address. Reading and writing only; no window involved, so
// the reader runs on any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct PlaylistEntry {
    // A local path (absolute) or a network address.
    QString address;
    // The #EXTINF title; empty when the file gave none.
    QString title;
    // Whole seconds; -1 when unknown.
    qint64 seconds = -1;
};

struct PlaylistFileContent {
    QList<PlaylistEntry> entries;
    // Lines that named no entry: malformed #EXTINF lines, lines that are not
    // valid UTF-8, entries with control characters or unusable paths.
    int skipped = 0;
};

// The entries of a list file's bytes. Relative paths are resolved against
// folder (the list's own folder); file:// URLs become paths. Never fails:
// what cannot be read is counted in skipped.
PlaylistFileContent ParsePlaylistFile(const QByteArray &bytes, const QString &folder);

// The bytes of a list file for the entries, UTF-8, with "\n" line ends.
QByteArray FormatPlaylistFile(const QList<PlaylistEntry> &entries);
