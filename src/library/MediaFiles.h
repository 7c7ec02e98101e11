// Which files are media: those of the desktop entry's MIME types, judged by
// their extension. Folders read for their media files.
#pragma once

#include <QString>
#include <QStringList>

// True when the name ends in one of the media extensions (any case).
bool IsMediaFileName(const QString &name);

// The media files directly inside folder (not in its subfolders), as
// absolute paths in natural order of their names. Blocks on the file system:
// call it off the window's thread for folders that may be slow.
QStringList MediaFilesInFolder(const QString &folder);

// The media files of path's folder whose names differ from its name only in
// their numbers, path itself included, in natural order. Blocks like
// MediaFilesInFolder.
QStringList EpisodeSiblings(const QString &path);
