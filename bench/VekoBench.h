// The program's own code driven by the bench: the real main window, made as
// the program's entry makes it, with the scenarios the bench measures inside
// the process (what cannot be seen from outside it).
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace bench {

struct Options {
    QString mode;          // play, timing, drop, history, listedit
    QString file;          // media to open (play, timing)
    QString surface;       // auto, sw, gl
    QSize area;            // size of the video area; empty: the window as made
    double seconds = 12.5; // play: quit this long after the process started
    int pauseAfterMs = -1; // play: press 暂停 this long after playing began
    QList<int> seeks;      // timing: seconds to seek to, paused
    int chooseMs = 1000;   // timing: the file is chosen this long after the window
    int count = 10000;     // drop: paths dropped; listedit: rows
    int iterations = 50;   // history: repetitions
};

// Prints one "key=value ..." line to stdout, flushed.
void report(const QString &line);
// Picks the video surface kind before the first media (auto: the player's
// own choice).
void applySurfaceChoice(const Options &options);
// Brings the video area to options.area by resizing the window.
void applyVideoArea(const Options &options);

void runPlay(const Options &options);
void runTiming(const Options &options);
void runDrop(const Options &options);
void runHistory(const Options &options);
void runListEdit(const Options &options);

} // namespace bench
