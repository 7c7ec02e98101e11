// Files and addresses given to the program from outside the window (its
// command line, a later start handing its items over, the desktop).
#pragma once

#include <QString>
#include <QStringList>

// Opens the first item as the open-file dialog's choice or an address typed
// into the network dialog is opened (OpenMedia: history, Openlist, volume and
// balance reset, the missing-file message), and appends every item that is
// not a row yet to the playlist as a dropped file; the first item's row
// becomes the current row. Items are local paths, file:// URLs or network
// addresses.
void OpenGivenItems(const QStringList &items);

// The local path a given item names: a file:// URL percent-decoded, a path
// made absolute against the current folder; empty for any other address.
// A file name whose bytes are not UTF-8 has no exact text: such a URL is
// returned as it is, and the engine opens it by its bytes.
QString LocalPathOfItem(const QString &item);

// Opens one item as OpenGivenItems opens its first (a desktop's remote
// control), without adding it to the playlist.
void OpenGivenItem(const QString &item);
