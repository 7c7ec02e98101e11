// The engine values the player reads, as the engine last reported them.
//
// Reading a property synchronously waits for the engine's core thread, which
// can be busy for a good part of a second (opening the audio outputs, giving
// up a connection). The player therefore observes the properties it needs:
// the engine reports their changes as events, and the window's thread reads
// the copies kept here without ever waiting.
//
// Each observed property is described once, in EngineValues.cpp: its name,
// its format, the member that keeps it and the state machine's event its
// change raises (if any).
#pragma once

#include "MediaTracks.h"
#include "PlayerStateMachine.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>
#include <mpv/client.h>
#include <optional>

class MpvCore;

// Observer ids of the properties; they come back in the change events.
enum class Observed : quint64 {
    None = 0,
    AudioParams,
    VideoParams,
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
    // The engine has decoded audio / video of the entry since it started
    // (their formats were known at some time; the outputs may be let go
    // again before its end); both false while nothing was shown.
    bool audioOut = false;
    bool videoOut = false;
    bool eofReached = false;
    bool pausedForCache = false;
    double duration = -1; // seconds; -1 while unknown
    double timePos = -1;
    double furthest = -1; // the furthest position of the entry since it started
    qint64 fileSize = -1; // bytes; -1 while unknown
    qint64 streamPos = -1;
    qint64 bufferingState = -1; // percent; -1 while unavailable
    bool cacheEof = false;      // the demuxer has read to the end
    double cacheEnd = -1;       // media time read so far; -1 while unknown
    double cacheDuration = 0;   // seconds read ahead of the position
    double readAheadSecs = 1;
    QString vid; // the selected video track ("no", "auto", "1" ...)
    bool seekable = false;
    QString aid; // the selected audio, subtitle and second subtitle tracks, as vid
    QString sid;
    QString secondarySid;
    QList<MediaTrack> tracks;               // every track of the media open, in the engine's order
    QList<QPair<QString, double>> chapters; // title (may be empty), start
    qint64 chapter = -1;

    // A new entry starts: nothing of it was decoded yet.
    void entryStarts()
    {
        audioOut = videoOut = false;
        furthest = -1;
    }
    // Asks the engine to report all of the above.
    static void observeAll(MpvCore &core);
    // Takes the value of a change event; which tells which value it was.
    // Answers the state machine's event the change raises, if any.
    std::optional<EngineEvent> take(const mpv_event *event, Observed &which);
    // The state machine's event of a value as kept now (none if its change
    // raises none).
    std::optional<EngineEvent> raised(Observed which) const;
};
