// The program with its playlist panel shown, and short WAVs dropped on it as
// a file manager drops them: the set-up of the playlist tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "ProgramFixture.h"

class MainWindow;
class QTreeWidget;

// WAVs of the given names and length written into dir (made if missing);
// the paths of those written.
QStringList WriteWavs(const QString &dir, const QStringList &names, int seconds = 2);
// Local paths as the file URLs a file manager puts in a drag.
QList<QUrl> FileUrls(const QStringList &paths);

struct ListedProgram {
    ProgramFixture f;
    MainWindow *w = nullptr;
    QTreeWidget *list = nullptr;

    // The panel shown unless config says otherwise.
    explicit ListedProgram(const QByteArray &config = "[Program]\nPlayerlist=1\n");
    // WAVs of those names written into folder (below the run directory) and
    // dropped on the window; their paths once their rows are there, else none.
    QStringList drop(const QString &folder, const QStringList &names, int seconds = 2);
};
