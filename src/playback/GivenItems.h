// Items given from outside the window (a desktop's remote control): local
// paths, file:// URLs or network addresses.
#pragma once

#include <QString>

// A file:// URL as its local path (percent-decoded); anything else as given.
QString LocalPathOfItem(const QString &item);

// Opens one item as the window would: a local path as a file chosen in the
// open-file dialog is opened (history, volume reset, the missing-file
// message), any other address as the network dialog's 确定 opens it.
void OpenGivenItem(const QString &item);
