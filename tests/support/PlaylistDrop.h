// Puts media in the program's playlist as the user does: addresses dropped
// on the window as a file manager drops them, and a row double-clicked.
#pragma once

#include <QList>
#include <QUrl>

class MainWindow;

// Sends a drag entering the window and the drop; true when both were taken.
bool dropOnWindow(MainWindow *w, const QList<QUrl> &urls);
// Drops one address, waits for its row, scrolls to it and double-clicks it.
bool playFromPlaylist(MainWindow *w, const QUrl &url);
