#include "MediaPlayer.h"

#include "CdromDrives.h"
#include "EngineValues.h"
#include "MpvCore.h"
#include "MpvLibrary.h"
#include "PlayerText.h"
#include "VideoSurface.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Where the component is with its current item.
enum class Phase {
    Idle,    // nothing given yet, or closed
    Loading, // the engine was told to load; not yet playing or paused in it
    Open,    // loaded and started (playing, paused, ready or buffering)
    Stopped, // stopped by the user, at the end, or after a cut stream
    Failed,  // could not be opened
};

// Reply ids of engine commands whose answers matter.
constexpr quint64 kIgnoredReply = 0;
// How long a load waits for an OpenGL surface to get its render context.
constexpr int kSurfaceWaitMs = 1000;

bool isNetworkAddress(const QString &url)
{
    return url.contains(QLatin1String("://")) && !url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

// An engine option given with a playlist: "name=value".
std::optional<std::pair<QByteArray, QString>> splitOption(const QString &option)
{
    const qsizetype eq = option.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    return std::make_pair(option.left(eq).trimmed().toUtf8(), option.mid(eq + 1));
}

class EmptyCdromCollection : public PlayerCdromCollectionObject {
public:
    int count() const override { return 0; }
    std::shared_ptr<PlayerCdromObject> item(int) const override { return nullptr; }
};

} // namespace

struct MediaPlayer::Private {
    // Settings; kept before the engine exists and applied when it is made.
    int volume = 50;
    int balance = 0;
    bool autoStart = true;
    bool stretchToFit = true;
    QString extraAudioFilter;
    std::optional<VideoSurfaceKind> forcedSurfaceKind;

    std::unique_ptr<MpvCore> core;
    EngineValues engine; // as last reported; read without waiting on the engine
    bool coreFailed = false;
    VideoSurfaceKind surfaceKind = VideoSurfaceKind::None;
    VideoSurface *surface = nullptr;

    // The current item: an address or a playlist with its engine options.
    QString url;
    QStringList urls;
    QStringList engineOptions;
    quint64 item = 0;
    bool network = false;
    // Known durations of the latest items: a media object taken for an
    // item answers after the next item has come; older ones are let go.
    QHash<quint64, double> durations;
    static constexpr quint64 kDurationsKept = 64;
    void rememberDuration(quint64 of, double seconds)
    {
        durations.insert(of, seconds);
        if (durations.size() > qsizetype(kDurationsKept))
            durations.removeIf([this](const auto &entry) { return entry.key() + kDurationsKept <= item; });
    }

    // Engine bookkeeping of the current item.
    Phase phase = Phase::Idle;
    QList<qint64> entryIds;      // engine playlist entries of the item, in order
    QList<quint64> pendingLoads; // loadfile commands not yet answered
    qint64 staleIdLimit = 0;     // entries up to this id belong to earlier items
    qint64 highestEntryId = 0;
    qint64 currentEntry = -1;
    bool entryStarted = false;   // an entry of this item has started already
    bool fileLoaded = false;     // the current entry's file is loaded
    bool itemPlayed = false;     // some entry of this item reached playback
    bool userPaused = true;
    bool everPlayed = false;     // played since this entry opened (Ready vs Paused)
    bool pausedForCache = false;
    // The entry opens once playback has started and its duration is known
    // (or known to be unavailable), so that whoever hears "open" can read it.
    bool playbackRestarted = false;
    bool durationSettled = false;
    quint64 durationRequest = 0; // the reply id of the duration asked for
    double entryDuration = -1;
    bool endPending = false;     // the end was reached; examined after the batch
    bool loadWaitsForSurface = false;
    quint64 loadSerial = 0;
    std::optional<double> pendingSeek;
    quint64 nextReplyId = 1;

    // Reported states and the notifications not yet emitted.
    int playState = wmppsUndefined;
    int openState = wmposUndefined;
    int latestPlay = wmppsUndefined;
    int latestOpen = wmposUndefined;
    struct Notification {
        bool play;
        int value;
    };
    QList<Notification> queue;

    bool fullScreen = false;
    QPointer<QWidget> fullScreenWindow;
    int eventDepth = 0; // inside an event of a widget of ours

    DriveCollectionFactory driveFactory;
};

// ---------------------------------------------------------------- lifetime

MediaPlayer::MediaPlayer(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    // The video area is black whenever no picture is drawn on it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

MediaPlayer::~MediaPlayer()
{
    if (d->core)
        d->core->stopEvents();
    // The render context goes before the core it belongs to.
    if (d->surface) {
        d->surface->release();
        QWidget *surfaceWidget = d->surface->widget();
        d->surface = nullptr;
        surfaceWidget->removeEventFilter(this);
        if (surfaceWidget->parentWidget() != this)
            deleteWidgetSafely(surfaceWidget);
    }
    d->core.reset();
    if (d->fullScreenWindow) {
        d->fullScreenWindow->removeEventFilter(this);
        deleteWidgetSafely(d->fullScreenWindow);
    }
}

void MediaPlayer::deleteWidgetSafely(QWidget *widget)
{
    // A widget whose event is being dispatched right now (a double-click
    // handler that destroys the player) must outlive that dispatch.
    if (d->eventDepth > 0)
        widget->deleteLater();
    else
        delete widget;
}

void MediaPlayer::preloadEngine()
{
    PreloadMpvInBackground();
}

bool MediaPlayer::ensureCore()
{
    if (d->core)
        return true;
    if (d->coreFailed)
        return false;
    d->surfaceKind = d->forcedSurfaceKind.value_or(chooseVideoSurfaceKind());
    d->core = std::make_unique<MpvCore>(d->surfaceKind == VideoSurfaceKind::None ? QStringLiteral("null")
                                                                                   : QStringLiteral("libmpv"));
    if (!d->core->isValid()) {
        d->core.reset();
        d->coreFailed = true;
        return false;
    }
    d->core->setDouble("volume", d->volume);
    d->core->setFlag("keepaspect", !d->stretchToFit);
    // Subtitles: the default embedded track, and files beside the media with
    // its base name ("film.zh.ass"). Text that is not UTF-8 is read as
    // GB18030; CJK text in an installed CJK face.
    d->core->setString("sub-auto", QStringLiteral("fuzzy"));
    d->core->setString("sub-codepage", QStringLiteral("GB18030"));
    d->core->setString("sub-font", QStringLiteral("Noto Sans CJK SC"));
    applyAudioFilter();
    EngineValues::observeAll(*d->core);
    d->core->startEvents(this, [this] { drainEvents(); });
    return true;
}

void MediaPlayer::ensureSurface()
{
    if (d->surface || !d->core || d->surfaceKind == VideoSurfaceKind::None)
        return;
    QWidget *host = (d->fullScreen && d->fullScreenWindow) ? d->fullScreenWindow.data() : this;
    d->surface = createVideoSurface(d->surfaceKind, d->core->handle(), host);
    if (!d->surface)
        return;
    d->surface->onReady = [this] { onSurfaceReady(); };
    QWidget *w = d->surface->widget();
    w->installEventFilter(this);
    if (host == this)
        w->setGeometry(rect());
    else if (host->layout())
        host->layout()->addWidget(w);
    w->show();
}

void MediaPlayer::onSurfaceReady()
{
    if (!d->core)
        return;
    if (d->loadWaitsForSurface) {
        d->loadWaitsForSurface = false;
        issueLoad();
    } else if (d->phase == Phase::Loading || d->phase == Phase::Open) {
        // The render context was made anew under a loaded file: the engine
        // dropped its video output with the old one, so select video again.
        const QString vid = d->engine.vid;
        d->core->setString("vid", QStringLiteral("no"));
        d->core->setString("vid", vid.isEmpty() || vid == QLatin1String("no") ? QStringLiteral("auto") : vid);
    }
}

// ------------------------------------------------------------ notifications

void MediaPlayer::queuePlayState(int state)
{
    if (state == d->latestPlay)
        return;
    d->latestPlay = state;
    d->queue.append({true, state});
}

void MediaPlayer::queueOpenState(int state)
{
    if (state == d->latestOpen)
        return;
    d->latestOpen = state;
    d->queue.append({false, state});
}

bool MediaPlayer::flush()
{
    // Handlers may process events, call back into the player or destroy it;
    // a nested flush simply goes on with the same queue, so the order holds.
    QPointer<MediaPlayer> self(this);
    while (!d->queue.isEmpty()) {
        const Private::Notification n = d->queue.takeFirst();
        if (n.play) {
            d->playState = n.value;
            emit StatusChange();
        } else {
            d->openState = n.value;
            emit OpenStateChange(n.value);
        }
        if (!self)
            return false;
    }
    return true;
}

// ------------------------------------------------------------------ loading

QString MediaPlayer::URL() const
{
    return d->url;
}

void MediaPlayer::setURL(const QString &url)
{
    if (url.isEmpty()) {
        close();
        return;
    }
    d->url = url;
    d->urls = QStringList{url};
    d->engineOptions.clear();
    startLoad(true, false);
}

void MediaPlayer::setCurrentPlaylist(const std::shared_ptr<PlayerPlaylistObject> &playlist)
{
    if (!playlist)
        return;
    if (playlist->urls().isEmpty()) {
        // A list without media: the old media is closed, nothing opens.
        unloadEngine();
        d->phase = Phase::Idle;
        d->url.clear();
        d->urls.clear();
        ++d->item;
        queueOpenState(wmposPlaylistChanging);
        queueOpenState(wmposPlaylistOpenNoMedia);
        if (d->latestPlay != wmppsUndefined)
            queuePlayState(wmppsStopped);
        flush();
        return;
    }
    d->urls = playlist->urls();
    d->engineOptions = playlist->engineOptions();
    d->url = d->urls.first();
    startLoad(true, false);
}

void MediaPlayer::startLoad(bool newItem, bool playNow)
{
    ensureCore();
    ensureSurface();

    unloadEngine(); // forget the entries of what played before
    if (newItem) {
        ++d->item;
        queueOpenState(wmposPlaylistChanging);
    }
    d->network = isNetworkAddress(d->url);
    d->phase = Phase::Loading;
    d->entryStarted = false;
    d->fileLoaded = false;
    d->itemPlayed = false;
    d->everPlayed = false;
    d->pausedForCache = false;
    d->pendingSeek.reset();
    d->userPaused = !(d->autoStart || playNow);

    // The old media goes at once; the new one is on its way.
    d->latestOpen = -1; // each load reports its open states afresh
    queueOpenState(wmposMediaChanging);
    queueOpenState(wmposMediaLocating);
    queuePlayState(wmppsTransitioning);

    if (!d->core) {
        failOpen();
        flush();
        return;
    }
    if (d->surface)
        d->surface->setActive(true);
    // An OpenGL surface gets its render context at its first paint; media
    // loaded before that would play without picture. A hidden player cannot
    // paint, so it loads at once (the picture follows when it is shown).
    if (d->surface && !d->surface->isReady() && isVisible()) {
        d->loadWaitsForSurface = true;
        // A surface that cannot make its context must not hold the media back.
        const quint64 load = ++d->loadSerial;
        QTimer::singleShot(kSurfaceWaitMs, this, [this, load] {
            if (d->loadWaitsForSurface && d->loadSerial == load)
                issueLoad();
        });
    } else {
        issueLoad();
    }
    flush();
}

void MediaPlayer::issueLoad()
{
    d->loadWaitsForSurface = false;
    for (const QString &option : std::as_const(d->engineOptions)) {
        if (const auto kv = splitOption(option))
            d->core->setString(kv->first.constData(), kv->second);
    }
    d->core->setFlag("pause", d->userPaused);
    d->staleIdLimit = d->highestEntryId;
    for (qsizetype i = 0; i < d->urls.size(); ++i) {
        const quint64 id = d->nextReplyId++;
        const QString mode = i == 0 ? QStringLiteral("replace") : QStringLiteral("append");
        if (d->core->commandAsync(id, {QStringLiteral("loadfile"), d->urls.at(i), mode}))
            d->pendingLoads.append(id);
    }
    if (d->pendingLoads.isEmpty())
        failOpen();
}

void MediaPlayer::unloadEngine()
{
    // Events of the entries dropped here are ignored from now on.
    if (d->core && (d->phase == Phase::Loading || d->phase == Phase::Open))
        d->core->commandAsync(kIgnoredReply, {QStringLiteral("stop")});
    d->entryIds.clear();
    d->pendingLoads.clear();
    d->currentEntry = -1;
    forgetEntry();
    d->loadWaitsForSurface = false;
    d->pendingSeek.reset();
    if (d->surface)
        d->surface->setActive(false);
}

void MediaPlayer::failOpen()
{
    // The reference behaviour after an error: nothing open, ready for the
    // next command. Once something of the item has played, the item simply
    // stops instead, which also ends the clocks its playing started.
    const bool played = d->itemPlayed;
    unloadEngine();
    d->phase = played ? Phase::Stopped : Phase::Failed;
    if (played) {
        queuePlayState(wmppsStopped);
    } else {
        queueOpenState(wmposPlaylistOpenNoMedia);
        queuePlayState(wmppsReady);
    }
}

// ------------------------------------------------------------------- events

void MediaPlayer::drainEvents()
{
    QPointer<MediaPlayer> self(this);
    while (self && d->core) {
        mpv_event *event = d->core->nextEvent();
        if (!event)
            break;
        // Most events only bring values (the position many times a second,
        // replies to queued writes). Such a drain, run inside a handler's
        // event pass, must not emit what the outer pass is still emitting:
        // that would put the next notification before the handler's end.
        const qsizetype queued = d->queue.size();
        handleEvent(event);
        if (d->queue.size() > queued && !flush())
            return;
    }
    // The engine reports property changes in one batch once its queue is
    // empty; the end is examined when the whole batch (the position and the
    // bytes read with it) has been taken.
    if (self && d->endPending) {
        d->endPending = false;
        handleEndReached();
        flush();
    }
}

void MediaPlayer::handleEvent(mpv_event *event)
{
    switch (event->event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        const qsizetype index = d->pendingLoads.indexOf(event->reply_userdata);
        if (index < 0)
            return;
        d->pendingLoads.removeAt(index);
        const auto *reply = static_cast<mpv_event_command *>(event->data);
        qint64 entry = -1;
        if (event->error >= 0 && reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
            const QVariantMap result = MpvCore::nodeToVariant(&reply->result).toMap();
            entry = result.value(QStringLiteral("playlist_entry_id"), -1).toLongLong();
        }
        if (entry > 0) {
            if (!d->entryIds.contains(entry))
                d->entryIds.append(entry);
            d->highestEntryId = std::max(d->highestEntryId, entry);
        } else if (d->pendingLoads.isEmpty() && d->entryIds.isEmpty() && d->phase == Phase::Loading) {
            failOpen(); // not even one entry could be added
        }
        return;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<mpv_event_start_file *>(event->data);
        const qint64 id = start->playlist_entry_id;
        d->highestEntryId = std::max(d->highestEntryId, id);
        if (d->phase != Phase::Loading && d->phase != Phase::Open)
            return;
        const bool ours = d->entryIds.contains(id) || (!d->pendingLoads.isEmpty() && id > d->staleIdLimit);
        if (!ours)
            return;
        if (!d->entryIds.contains(id))
            d->entryIds.append(id);
        d->currentEntry = id;
        forgetEntry();
        d->everPlayed = false;
        d->pausedForCache = false;
        if (d->entryStarted) {
            // The next entry of a list: it opens like a new media.
            d->phase = Phase::Loading;
            d->latestOpen = -1;
            queueOpenState(wmposMediaChanging);
            queueOpenState(wmposMediaLocating);
            queuePlayState(wmppsTransitioning);
        }
        d->entryStarted = true;
        queueOpenState(d->network ? wmposMediaConnecting : wmposMediaLoading);
        return;
    }
    case MPV_EVENT_FILE_LOADED:
        if (d->phase != Phase::Loading || d->currentEntry < 0)
            return;
        d->fileLoaded = true;
        if (d->network)
            queueOpenState(wmposMediaLoading);
        queueOpenState(wmposMediaOpening);
        // Change events of the duration may have come before this event and
        // been passed over; the reply to this request reports the loaded
        // file's own.
        d->durationRequest = d->nextReplyId++;
        if (!d->core->getAsync(d->durationRequest, "duration", MPV_FORMAT_DOUBLE))
            d->durationSettled = true;
        return;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        if (event->reply_userdata != d->durationRequest || d->durationRequest == 0)
            return;
        d->durationRequest = 0;
        const auto *prop = static_cast<const mpv_event_property *>(event->data);
        if (event->error >= 0 && prop && prop->format == MPV_FORMAT_DOUBLE && prop->data)
            noteDuration(*static_cast<const double *>(prop->data));
        d->durationSettled = true;
        openIfReady();
        return;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        // The first start of playback (also when loaded paused) after the
        // file loaded: the audio/video chains work.
        if (d->phase != Phase::Loading || !d->fileLoaded)
            return;
        d->playbackRestarted = true;
        openIfReady();
        return;
    case MPV_EVENT_END_FILE:
        handleEntryEnd(static_cast<mpv_event_end_file *>(event->data));
        return;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const Observed which = d->engine.take(event);
        // Values from before our file loaded belong to earlier media.
        if (!d->fileLoaded || (d->phase != Phase::Loading && d->phase != Phase::Open))
            return;
        switch (which) {
        case Observed::Duration:
            if (d->engine.duration > 0) {
                noteDuration(d->engine.duration);
                d->durationSettled = true;
                openIfReady();
            }
            return;
        case Observed::PausedForCache:
            d->pausedForCache = d->engine.pausedForCache;
            if (d->phase == Phase::Open)
                updatePlayState();
            return;
        case Observed::EofReached:
            d->endPending = d->engine.eofReached;
            return;
        default:
            return;
        }
    }
    default:
        return;
    }
}

void MediaPlayer::handleEntryEnd(const mpv_event_end_file *end)
{
    const qint64 id = end->playlist_entry_id;
    if (!d->entryIds.contains(id) || (d->phase != Phase::Loading && d->phase != Phase::Open))
        return;
    switch (end->reason) {
    case MPV_END_FILE_REASON_REDIRECT: {
        // The address was a playlist: its entries replace it.
        const qsizetype at = d->entryIds.indexOf(id);
        d->entryIds.removeAt(at);
        for (int i = 0; i < end->playlist_insert_num_entries; ++i)
            d->entryIds.insert(at + i, end->playlist_insert_id + i);
        d->highestEntryId = std::max<qint64>(d->highestEntryId,
                                             end->playlist_insert_id + end->playlist_insert_num_entries - 1);
        d->entryStarted = false;
        d->latestOpen = -1;
        return;
    }
    case MPV_END_FILE_REASON_EOF:
    case MPV_END_FILE_REASON_ERROR:
        break;
    default:
        return; // stopped or replaced by us
    }
    if (d->phase == Phase::Open)
        d->itemPlayed = true;
    const bool last = d->entryIds.last() == id;
    d->currentEntry = -1;
    forgetEntry();
    if (!last) {
        d->phase = Phase::Loading; // the engine goes on with the next entry
        return;
    }
    if (d->phase == Phase::Open && end->reason == MPV_END_FILE_REASON_EOF) {
        // The engine let go of the last entry at its end (the end is normally
        // kept open and examined in handleEndOfMedia).
        unloadEngine();
        d->phase = Phase::Stopped;
        queuePlayState(wmppsMediaEnded);
        queuePlayState(wmppsStopped);
        return;
    }
    failOpen();
}

void MediaPlayer::forgetEntry()
{
    d->fileLoaded = false;
    d->playbackRestarted = false;
    d->durationSettled = false;
    d->durationRequest = 0;
    d->entryDuration = -1;
    d->endPending = false;
    // The position of the entry before is no position of the next one.
    d->engine.timePos = -1;
}

void MediaPlayer::noteDuration(double seconds)
{
    if (seconds <= 0)
        return;
    d->entryDuration = seconds;
    d->rememberDuration(d->item, seconds);
}

void MediaPlayer::openIfReady()
{
    // The media is open and its audio/video chains work.
    if (d->phase != Phase::Loading || !d->fileLoaded || !d->playbackRestarted || !d->durationSettled)
        return;
    d->phase = Phase::Open;
    queueOpenState(wmposMediaOpen);
    if (d->pendingSeek) {
        const double target = *d->pendingSeek;
        d->pendingSeek.reset();
        seek(target);
    }
    updatePlayState();
}

void MediaPlayer::handleEndReached()
{
    if (!d->fileLoaded)
        return;
    if (d->phase == Phase::Loading && d->playbackRestarted) {
        // Played to the end before the duration's reply came: it did open.
        d->durationSettled = true;
        openIfReady();
    }
    if (d->phase == Phase::Open)
        handleEndOfMedia();
    else if (d->phase == Phase::Loading)
        failOpen(); // loaded but ended before any playback: nothing playable
}

void MediaPlayer::handleEndOfMedia()
{
    // The engine holds the end of the last entry open, so what was reached
    // can be read: a network stream that broke off early ends as stopped,
    // never as played to its end.
    bool cut = false;
    if (d->network) {
        const double duration = d->entryDuration;
        const double reached = d->engine.timePos;
        const qint64 size = d->engine.fileSize;
        const qint64 read = d->engine.streamPos;
        if (duration > 0 && reached >= 0)
            cut = reached < duration - std::max(0.5, duration * 0.02);
        else if (size > 0 && read >= 0)
            cut = read < size;
    }
    d->itemPlayed = true;
    unloadEngine();
    d->phase = Phase::Stopped;
    if (!cut)
        queuePlayState(wmppsMediaEnded);
    queuePlayState(wmppsStopped);
}

void MediaPlayer::updatePlayState()
{
    if (d->phase != Phase::Open)
        return;
    int state;
    if (d->userPaused)
        state = d->everPlayed ? wmppsPaused : wmppsReady;
    else
        state = d->pausedForCache ? wmppsBuffering : wmppsPlaying;
    if (state == wmppsPlaying || state == wmppsBuffering)
        d->everPlayed = d->itemPlayed = true;
    queuePlayState(state);
}

// ---------------------------------------------------------------- transport

void MediaPlayer::play()
{
    switch (d->phase) {
    case Phase::Idle:
        return; // nothing to play
    case Phase::Loading:
        if (d->userPaused) {
            d->userPaused = false;
            d->core->setFlag("pause", false);
        }
        return;
    case Phase::Open:
        if (d->userPaused) {
            d->userPaused = false;
            d->core->setFlag("pause", false);
            updatePlayState();
            flush();
        }
        return;
    case Phase::Stopped:
    case Phase::Failed:
        if (!d->urls.isEmpty())
            startLoad(false, true);
        return;
    }
}

void MediaPlayer::pause()
{
    if ((d->phase != Phase::Loading && d->phase != Phase::Open) || d->userPaused)
        return;
    d->userPaused = true;
    d->core->setFlag("pause", true);
    updatePlayState();
    flush();
}

void MediaPlayer::stop()
{
    if (d->phase != Phase::Loading && d->phase != Phase::Open && d->phase != Phase::Failed)
        return;
    if (d->phase != Phase::Failed)
        d->itemPlayed = d->itemPlayed || d->everPlayed;
    unloadEngine();
    d->phase = Phase::Stopped;
    queuePlayState(wmppsStopped);
    flush();
}

void MediaPlayer::close()
{
    QPointer<MediaPlayer> self(this);
    stop();
    if (!self)
        return;
    unloadEngine();
    d->phase = Phase::Idle;
    d->url.clear();
    d->urls.clear();
    d->engineOptions.clear();
    queueOpenState(wmposUndefined);
    flush();
}

double MediaPlayer::position() const
{
    if (d->phase != Phase::Open || !d->core)
        return 0;
    const double pos = d->engine.timePos;
    return std::isfinite(pos) && pos > 0 ? pos : 0;
}

QString MediaPlayer::positionText() const
{
    return d->phase == Phase::Open ? PlayerText::position(position()) : QString();
}

void MediaPlayer::seek(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (d->phase == Phase::Loading) {
        d->pendingSeek = seconds;
        return;
    }
    if (d->phase != Phase::Open)
        return;
    // The engine reads a negative absolute target as counted from the end.
    double target = std::max(0.0, seconds);
    if (d->entryDuration > 0)
        target = std::min(target, d->entryDuration);
    d->core->commandAsync(kIgnoredReply, {QStringLiteral("seek"), QString::number(target, 'f', 3),
                                          QStringLiteral("absolute")});
}

// ----------------------------------------------------------------- settings

int MediaPlayer::volumeSetting() const
{
    return d->volume;
}

int MediaPlayer::balanceSetting() const
{
    return d->balance;
}

bool MediaPlayer::autoStartSetting() const
{
    return d->autoStart;
}

void MediaPlayer::setAutoStart(bool on)
{
    // Takes effect with the next media given.
    d->autoStart = on;
}

void MediaPlayer::setVolume(int volume)
{
    d->volume = std::clamp(volume, 0, 100);
    if (d->core)
        d->core->setDouble("volume", d->volume);
}

void MediaPlayer::setBalance(int balance)
{
    d->balance = std::clamp(balance, -100, 100);
    applyAudioFilter();
}

void MediaPlayer::applyAudioFilter()
{
    if (!d->core)
        return;
    // Balance turns the far side down, the near side keeps full level. The
    // audio is brought to stereo first so that mono media pans as well.
    QStringList filters;
    if (d->balance != 0) {
        const double left = d->balance > 0 ? (100 - d->balance) / 100.0 : 1.0;
        const double right = d->balance < 0 ? (100 + d->balance) / 100.0 : 1.0;
        filters << QStringLiteral("@balance:lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=%1*c0|c1=%2*c1]")
                       .arg(QString::number(left, 'f', 2), QString::number(right, 'f', 2));
    }
    if (!d->extraAudioFilter.isEmpty())
        filters << d->extraAudioFilter;
    d->core->setString("af", filters.join(QLatin1Char(',')));
}

QString MediaPlayer::itemDuration(quint64 item) const
{
    if (item == 0)
        return {};
    if (item == d->item && d->fileLoaded && d->entryDuration > 0)
        return PlayerText::duration(d->entryDuration);
    return PlayerText::duration(d->durations.value(item, -1));
}

int MediaPlayer::bufferingPercent() const
{
    if (!d->core || (d->phase != Phase::Loading && d->phase != Phase::Open))
        return 0;
    const qint64 state = d->engine.bufferingState;
    if (state < 0)
        return d->network ? 0 : 100;
    return int(std::clamp<qint64>(state, 0, 100));
}

int MediaPlayer::downloadPercent() const
{
    if (d->urls.isEmpty())
        return 0;
    if (!d->network)
        return 100;
    if (!d->core || d->phase != Phase::Open)
        return 0;
    const EngineValues &e = d->engine;
    if (e.cacheEof)
        return 100;
    double percent = 0;
    if (e.fileSize > 0 && e.streamPos >= 0) {
        percent = 100.0 * double(e.streamPos) / double(e.fileSize);
    } else if (d->entryDuration > 0 && e.cacheEnd >= 0) {
        percent = 100.0 * e.cacheEnd / d->entryDuration;
    } else {
        // A stream without known length: how full the read-ahead window is.
        percent = e.readAheadSecs > 0 ? 100.0 * e.cacheDuration / e.readAheadSecs : 0;
    }
    return int(std::clamp(percent, 0.0, 100.0));
}

// ------------------------------------------------------------- plain members

int MediaPlayer::playState() const
{
    return d->playState;
}

int MediaPlayer::openState() const
{
    return d->openState;
}

bool MediaPlayer::stretchToFit() const
{
    return d->stretchToFit;
}

void MediaPlayer::setStretchToFit(bool on)
{
    d->stretchToFit = on;
    if (d->core)
        d->core->setFlag("keepaspect", !on);
}

std::shared_ptr<PlayerControlsObject> MediaPlayer::controls()
{
    return std::make_shared<PlayerControlsObject>(this);
}

std::shared_ptr<PlayerSettingsObject> MediaPlayer::settings()
{
    return std::make_shared<PlayerSettingsObject>(this);
}

std::shared_ptr<PlayerMediaObject> MediaPlayer::currentMedia()
{
    return std::make_shared<PlayerMediaObject>(this, d->item);
}

std::shared_ptr<PlayerNetworkObject> MediaPlayer::network()
{
    return std::make_shared<PlayerNetworkObject>(this);
}

std::shared_ptr<PlayerCdromCollectionObject> MediaPlayer::cdromCollection()
{
    std::shared_ptr<PlayerCdromCollectionObject> collection =
        d->driveFactory ? d->driveFactory() : std::make_shared<LinuxCdromCollection>();
    if (!collection)
        collection = std::make_shared<EmptyCdromCollection>();
    return collection;
}

void MediaPlayer::setDriveCollectionFactory(DriveCollectionFactory factory)
{
    d->driveFactory = std::move(factory);
}

// --------------------------------------------------------------- full screen

bool MediaPlayer::fullScreen() const
{
    return d->fullScreen;
}

void MediaPlayer::setFullScreen(bool on)
{
    if (on == d->fullScreen)
        return;
    d->fullScreen = on;
    QWidget *video = d->surface ? d->surface->widget() : nullptr;
    if (on) {
        if (!d->fullScreenWindow) {
            // A window of its own, black, over everything (the main window
            // may be kept on top), that holds the video alone.
            auto *window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            window->setObjectName(QStringLiteral("MediaPlayerFullScreen"));
            window->setPalette(palette());
            window->setAutoFillBackground(true);
            window->setFocusPolicy(Qt::StrongFocus);
            window->setAttribute(Qt::WA_QuitOnClose, false);
            auto *layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            window->installEventFilter(this);
            d->fullScreenWindow = window;
        }
        if (video)
            d->fullScreenWindow->layout()->addWidget(video);
        // The whole screen the player is on, also where no window manager
        // carries out the full-screen request.
        if (QScreen *screen = this->screen())
            d->fullScreenWindow->setGeometry(screen->geometry());
        d->fullScreenWindow->showFullScreen();
        d->fullScreenWindow->activateWindow();
        d->fullScreenWindow->setFocus();
        if (video)
            video->show();
    } else {
        if (video) {
            if (d->fullScreenWindow && d->fullScreenWindow->layout())
                d->fullScreenWindow->layout()->removeWidget(video);
            video->setParent(this);
            video->setGeometry(rect());
            video->show();
        }
        if (d->fullScreenWindow)
            d->fullScreenWindow->hide();
    }
}

void MediaPlayer::handleDoubleClick(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    // Keys as the control reports them: 1 Shift, 2 Ctrl, 4 Alt.
    int keys = 0;
    if (modifiers & Qt::ShiftModifier)
        keys |= 1;
    if (modifiers & Qt::ControlModifier)
        keys |= 2;
    if (modifiers & Qt::AltModifier)
        keys |= 4;
    QPointer<MediaPlayer> self(this);
    const bool wasFullScreen = d->fullScreen;
    emit DoubleClick(pos.x(), pos.y(), keys);
    if (!self)
        return;
    // Leaving full screen is the component's own answer, after the handler
    // has seen that it was in full screen.
    if (wasFullScreen && d->fullScreen)
        setFullScreen(false);
}

bool MediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *video = d->surface ? d->surface->widget() : nullptr;
    const bool ours = watched == video || (d->fullScreenWindow && watched == d->fullScreenWindow);
    if (!ours)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QPoint pos = mouse->position().toPoint();
        if (watched == video && video->parentWidget() == this)
            pos = video->mapTo(this, pos);
        else if (watched == video && d->fullScreenWindow)
            pos = video->mapTo(d->fullScreenWindow, pos);
        ++d->eventDepth;
        QPointer<MediaPlayer> self(this);
        handleDoubleClick(pos, mouse->modifiers());
        if (self)
            --d->eventDepth;
        return true;
    }
    if (event->type() == QEvent::Close && watched == d->fullScreenWindow) {
        // Closed by the window system (Alt+F4): leave full screen instead.
        event->ignore();
        setFullScreen(false);
        return true;
    }
    if (event->type() == QEvent::KeyPress && d->fullScreen
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        setFullScreen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MediaPlayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    ++d->eventDepth;
    QPointer<MediaPlayer> self(this);
    handleDoubleClick(event->position().toPoint(), event->modifiers());
    if (self)
        --d->eventDepth;
}

void MediaPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (d->surface && d->surface->widget()->parentWidget() == this)
        d->surface->widget()->setGeometry(rect());
}

// ------------------------------------------------------ tests and benchmarks

#include "MediaPlayerEngineAccess.h"

QVariant MediaPlayerEngineAccess::property(const MediaPlayer &player, const char *name)
{
    return player.d->core ? player.d->core->get(name) : QVariant();
}

void MediaPlayerEngineAccess::setExtraAudioFilter(MediaPlayer &player, const QString &filter)
{
    player.d->extraAudioFilter = filter;
    player.applyAudioFilter();
}

void MediaPlayerEngineAccess::setVideoSurfaceKind(MediaPlayer &player, VideoSurfaceKind kind)
{
    player.d->forcedSurfaceKind = kind;
}

VideoSurfaceKind MediaPlayerEngineAccess::videoSurfaceKind(const MediaPlayer &player)
{
    return player.d->core ? player.d->surfaceKind : VideoSurfaceKind::None;
}

QWidget *MediaPlayerEngineAccess::videoWidget(const MediaPlayer &player)
{
    return player.d->surface ? player.d->surface->widget() : nullptr;
}

bool MediaPlayerEngineAccess::hasEngine(const MediaPlayer &player)
{
    return player.d->core != nullptr;
}

bool MediaPlayer::hasVideo() const
{
    // A track number once the engine has chosen; before that (and with
    // nothing loaded) it reports its setting, "auto".
    bool number = false;
    d->engine.vid.toInt(&number);
    return d->core && d->phase == Phase::Open && number;
}

void MediaPlayer::addSubtitle(const QString &path)
{
    if (d->core)
        d->core->commandAsync(kIgnoredReply, {QStringLiteral("sub-add"), path, QStringLiteral("select")});
}

QWidget *MediaPlayer::fullScreenWindow() const
{
    return d->fullScreenWindow;
}
