// The player's open/play state machine, without engine or widgets.
//
// It takes the engine's events, decoded (EngineEvent), and the transport
// calls, and answers with the engine commands to carry out (through the
// command sink, at once and in order, like the calls they replace) and the
// notifications to raise (queued; flush() hands them out in order). The
// owner (MediaPlayer) drains the engine, feeds the events here, carries out
// the commands and raises the notifications.
//
// State values are those of WMPOpenState / WMPPlayState (MediaPlayer.h).
// How the engine's events map onto them (tests/tst_playerstates.cpp holds
// the exact sequences):
//
//   Giving a URL (or a playlist): open 1 PlaylistChanging, 8 MediaChanging,
//     9 MediaLocating and play 9 Transitioning, all before setURL returns.
//   Engine starts the file (start-file): open 10 MediaConnecting for a
//     network address, 11 MediaLoading for a local one.
//   File loaded (file-loaded): open 11 MediaLoading (network only), then
//     12 MediaOpening.
//   First start of playback (playback-restart, also when loaded paused),
//     once the duration is known or known to be unavailable: open 13
//     MediaOpen, then play 10 Ready when autoStart is off and play was not
//     asked for yet, otherwise 3 Playing.
//   play(): 3 Playing; pause(): 2 Paused; while playing, the engine waiting
//     for its cache (paused-for-cache) is 6 Buffering, then 3 Playing again.
//   End of the media (eof-reached; the engine keeps the end open so it can
//     be examined): 8 MediaEnded, then 1 Stopped; the media is unloaded and
//     play() starts it again from the beginning, with its open states.
//   A network stream that broke off early (position short of the known
//     duration, or bytes read short of the known size): 1 Stopped only.
//   stop(): 1 Stopped (the media is unloaded; a second stop reports nothing).
//   Media that cannot be opened (missing, unreadable, unknown format, no
//     playable stream, refused connection, HTTP error, ending before any
//     playback): open 6 PlaylistOpenNoMedia, then play 10 Ready - never
//     MediaEnded or Stopped. play() tries the same address again.
//   Media that opened but of which the engine never showed anything (it
//     ended or gave up before its first audio or video, e.g. an index the
//     stream cannot seek to): a failed open as well, also when Playing was
//     reported already. Media that played, even for 0 s, ends as above.
//   The failed open is the one notification marked `failed` (open state 6);
//     an empty playlist also reports 6, unmarked. Phase::Failed holds until
//     the next load.
//   close(): 1 Stopped (if something was open), then open 0 Undefined; the
//     address is forgotten.
//   Lists (a disc): each further entry reports 8, 9, (10,) 11, 12, 13 with
//     play 9 Transitioning and 3 Playing; only the end of the last entry is
//     the end of the media.
//
// A notification is queued only when its state differs from the one queued
// last of its kind (each load reports its open states afresh). flush() sets
// the reported state before it hands a notification out; a handler may feed
// events or call the transport again (what that queues comes after what is
// still queued), or destroy the owner (the deliverer then answers false and
// the machine is not touched again).
#pragma once

#include "PlayerStates.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One engine event, decoded by the owner.
struct EngineEvent {
    enum class Kind {
        LoadReply, // reply to a Load command: entryId, or -1 when refused
        StartFile, // entryId
        FileLoaded,
        DurationReply, // reply to AskDuration: replyId, ok, number
        PlaybackRestart,
        EndFile,  // entryId, reason; insertId/insertCount for Redirect
        Duration, // property changes: number / flag / integer
        PausedForCache,
        EofReached,
        TimePos,
        FileSize,
        StreamPos,
    };
    enum class EndReason { Eof, Stop, Quit, Error, Redirect };
    // The engine's error code of an end (EndFile; negative, 0 without)
    // when it said it had shown no audio or video at all.
    static constexpr int kNothingPlayed = -16;

    Kind kind = Kind::FileLoaded;
    quint64 replyId = 0;
    qint64 entryId = -1;
    EndReason reason = EndReason::Eof;
    qint64 insertId = 0;
    int insertCount = 0;
    bool ok = true;
    bool flag = false;
    double number = -1;
    qint64 integer = -1;
    int error = 0; // EndFile: the engine's error code, 0 without
    // EofReached, EndFile: the engine has shown no audio or video of the
    // entry (nothing was decoded), so it never really opened.
    bool nothingPlayed = false;
};

// One command for the engine (or the video surface that renders for it).
struct EngineCommand {
    enum class Kind {
        Unload,        // "stop": the entries loaded so far are dropped
        SetOption,     // name=text, an option given with a playlist
        SetPause,      // flag
        Load,          // "loadfile" text, appended to the list when flag; reply replyId;
                       // starting at number seconds when above 0
        AskDuration,   // read "duration" asynchronously; reply replyId
        Seek,          // absolute position number (seconds, >= 0)
        VideoActive,   // the video surface draws (flag) or stays black
        WaitForVideo,  // call videoWaitOver(replyId) after a while
        ReselectVideo, // the render context was made anew: select video again
    };
    Kind kind = Kind::Unload;
    QByteArray name;
    QString text;
    bool flag = false;
    double number = 0;
    quint64 replyId = 0;

    bool operator==(const EngineCommand &) const = default;
};

// What a load needs to know of the engine and the video surface.
struct PlayerLoadConditions {
    bool engine = true;        // the engine could be made
    bool waitForVideo = false; // hold the load until the surface is ready
    // The engine's library is still loading in the background: hold the
    // load (without waiting for it) until engineReady().
    bool waitForEngine = false;
};

class PlayerStateMachine {
public:
    // Where the player is with its current item.
    enum class Phase {
        Idle,    // nothing given yet, or closed
        Loading, // the engine was told to load; not yet playing or paused in it
        Open,    // loaded and started (playing, paused, ready or buffering)
        Stopped, // stopped by the user, at the end, or after a cut stream
        Failed,  // could not be opened
    };
    struct Notification {
        bool play; // a play state; otherwise an open state
        int value;
        bool failed = false; // open state 6 of a failed open
        bool operator==(const Notification &) const = default;
    };
    // Carries out a command; false when the engine would not take it.
    using CommandSink = std::function<bool(const EngineCommand &)>;
    // Raises a notification; false when the owner is gone.
    using Deliver = std::function<bool(const Notification &)>;

    explicit PlayerStateMachine(CommandSink sink);

    // ---- transport; the bool ones answer whether to flush afterwards
    // startSeconds: where the engine starts the media (its own start option
    // on the load, so no frame of the beginning is shown); a later load of
    // the same item, as play() after stop, starts at the beginning.
    bool setURL(const QString &url, PlayerLoadConditions conditions, double startSeconds = 0);
    bool setPlaylist(const QStringList &urls, const QStringList &engineOptions, PlayerLoadConditions conditions);
    // Whether play() would load the media again (the owner then prepares
    // the engine and the surface for it).
    bool playLoads() const;
    bool play(PlayerLoadConditions conditions = {});
    bool pause();
    bool stop();
    // After stop(): forgets the media.
    void close();
    void seek(double seconds);

    // ---- the engine, made once its library has loaded; conditions as
    // for a load (without waitForEngine)
    void engineReady(PlayerLoadConditions conditions);
    bool waitsForEngine() const { return m_load.waitsForEngine; }

    // ---- the video surface
    void videoReady();
    void videoWaitOver(quint64 serial);

    // ---- engine events
    void handle(const EngineEvent &event);
    // One event of an engine pass: handled, then what it queued is raised.
    // An event that queued nothing raises nothing: a pass run inside a
    // handler must not raise what the outer flush is still raising.
    // False when the owner is gone.
    bool take(const EngineEvent &event, const Deliver &deliver);
    // The engine reports property changes in one batch once its queue is
    // empty; the end is examined when the whole batch (the position and
    // the bytes read with it) has been taken; the owner reports the end
    // again before, judged with the whole batch (the latest report counts).
    // False when the owner is gone.
    bool endOfPass(const Deliver &deliver);

    // ---- notifications
    qsizetype pendingNotifications() const { return m_queue.size(); }
    bool flush(const Deliver &deliver);

    // ---- read-outs
    int playState() const { return m_playState; }
    int openState() const { return m_openState; }
    Phase phase() const { return m_phase; }
    QString url() const { return m_url; }
    bool hasMedia() const { return !m_urls.isEmpty(); }
    bool network() const { return m_network; }
    quint64 item() const { return m_item; }
    // The current entry's duration once known, -1 before.
    double entryDuration() const { return m_entry.duration; }
    // Seconds into the open entry; 0 when nothing is open.
    double position() const;
    // A known duration of an item (the current one or one of the latest).
    double itemDuration(quint64 item) const;
    bool autoStart() const { return m_autoStart; }
    void setAutoStart(bool on) { m_autoStart = on; }

private:
    // One engine entry (a file of the item) from its start to its end.
    struct Entry {
        qint64 id = -1;
        bool fileLoaded = false;
        bool everPlayed = false; // played since it opened (Ready vs Paused)
        bool pausedForCache = false;
        // The entry opens once playback has started and its duration is
        // known (or known to be unavailable), so that whoever hears "open"
        // can read it.
        bool playbackRestarted = false;
        bool durationSettled = false;
        quint64 durationRequest = 0; // the reply id of the duration asked for
        double duration = -1;
        bool endPending = false;    // the end was reached; examined after the batch
        bool nothingPlayed = false; // the engine showed nothing of it up to its end
        double timePos = -1;        // no position of the entry before
    };
    // One load of the item into the engine, until it is unloaded.
    struct Load {
        QList<qint64> entryIds;      // engine playlist entries of the item, in order
        QList<quint64> pendingLoads; // loadfile commands not yet answered
        bool entryStarted = false;   // an entry of this item has started already
        bool played = false;         // some entry of this item reached playback
        bool earlierPlayed = false;  // an entry before the current one played
        bool userPaused = true;
        bool waitsForVideo = false;
        bool waitsForEngine = false;
        std::optional<double> pendingSeek;
    };

    bool startLoad(bool newItem, bool playNow, PlayerLoadConditions conditions);
    void loadIntoEngine(PlayerLoadConditions conditions);
    void issueLoad();
    void unload();
    // nothingPlayed: the current entry showed nothing, so its Playing does
    // not count as played.
    void failOpen(bool nothingPlayed = false);
    void handleEntryEnd(const EngineEvent &end);
    void noteDuration(double seconds);
    void openIfReady();
    void handleEndReached();
    void handleEndOfMedia();
    void updatePlayState();
    void queuePlayState(int state);
    void queueOpenState(int state, bool failed = false);
    bool issue(EngineCommand command);

    CommandSink m_sink;
    bool m_autoStart = true;

    // The current item: an address or a playlist with its engine options.
    QString m_url;
    QStringList m_urls;
    QStringList m_engineOptions;
    double m_startAt = 0; // seconds into the item its next load starts at
    quint64 m_item = 0;
    bool m_network = false;
    // Known durations of the latest items: a media object taken for an
    // item answers after the next item has come; older ones are let go.
    QHash<quint64, double> m_durations;
    static constexpr quint64 kDurationsKept = 64;

    Phase m_phase = Phase::Idle;
    Load m_load;
    Entry m_entry;
    qint64 m_staleIdLimit = 0; // entries up to this id belong to earlier items
    qint64 m_highestEntryId = 0;
    quint64 m_waitSerial = 0;
    quint64 m_nextReplyId = 1;
    qint64 m_fileSize = -1;
    qint64 m_streamPos = -1;

    // Reported states and the notifications not yet raised.
    int m_playState = 0;
    int m_openState = 0;
    int m_latestPlay = 0;
    int m_latestOpen = 0;
    QList<Notification> m_queue;
};
