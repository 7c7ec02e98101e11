// The engine values the player reads, as the engine last reported them.
//
// Reading a property synchronously waits for the engine's core thread, which
// can be busy for a good part of a second (opening the audio outputs, giving
// up a connection). The player therefore observes the properties it needs:
// the engine reports their changes as events, and the window's thread reads
// the copies kept here without ever waiting.
#pragma once

#include "MediaTracks.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>
#include <mpv/client.h>

class MpvCore;

// Observer ids of the properties; they come back in the change events.
enum class Observed : quint64 {
    None = 0,
    EofReached,
    PausedForCache,
    Duration,
    TimePos,
    FileSize,
    StreamPos,
    BufferingState,
    CacheState,
    ReadAheadSecs,
    Vid,
    Seekable,
    TrackList,
    Aid,
    Sid,
    SecondarySid,
    ChapterList,
    Chapter,
};

struct EngineValues {
    bool eofReached = false;
    bool pausedForCache = false;
    double duration = -1; // seconds; -1 while unknown
    double timePos = -1;
    qint64 fileSize = -1; // bytes; -1 while unknown
    qint64 streamPos = -1;
    qint64 bufferingState = -1; // percent; -1 while unavailable
    bool cacheEof = false;      // the demuxer has read to the end
    double cacheEnd = -1;       // media time read so far; -1 while unknown
    double cacheDuration = 0;   // seconds read ahead of the position
    double readAheadSecs = 1;
    bool seekable = false;
    QString aid; // the selected audio, subtitle and second subtitle tracks, as vid
    QString sid;
    QString secondarySid;
    QList<MediaTrack> tracks; // every track of the media open, in the engine's order
    QString vid;                            // the selected video track ("no", "auto", "1" ...)
    QList<QPair<QString, double>> chapters; // title (may be empty), start
    qint64 chapter = -1;

    // Asks the engine to report all of the above.
    static void observeAll(MpvCore &core);
    // Takes the value of a change event; says which value it was.
    Observed take(const mpv_event *event);
};
