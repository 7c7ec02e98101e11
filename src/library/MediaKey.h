// What identifies media in the store of resume positions.
#pragma once

#include <QString>

// The local file an address names (a path or a file:// URL); empty for
// other addresses.
QString LocalMediaPath(const QString &address);

// A local file by its content, so that a renamed or moved copy is the same
// media: "file:" with its size and a hash of its first and last 64 KiB.
// Empty when the file cannot be read. Two small reads, whatever the size.
QString LocalFileKey(const QString &path);

// The key of the media an address names: a local file's content key,
// otherwise "url:" and the address itself.
QString MediaKey(const QString &address);
