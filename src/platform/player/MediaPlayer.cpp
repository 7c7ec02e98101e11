#include "MediaPlayer.h"

#include "CdromDrives.h"
#include "MediaPlayerPrivate.h"
#include "MpvLibrary.h"
#include "PlayerText.h"
#include "platform/Logging.h"

#include <QLayout>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// While the engine's library loads, anything that needs the dynamic loader's
// lock waits for the whole load (see StartDetachedThread). Two things the
// window's thread does that take it, done once here, before the load:
// - Qt's painting hands large fills to the global thread pool, which makes
//   its threads on first use. Each task holds its thread until all are
//   started, so that none is reused.
// - A thread's first match of a regular expression registers the clean-up
//   of its matching stack (a thread_local with a destructor).
void prepareWindowThreadForLoad()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    QThreadPool *pool = QThreadPool::globalInstance();
    auto gate = std::make_shared<QSemaphore>();
    const int count = pool->maxThreadCount();
    for (int i = 0; i < count; ++i)
        pool->start([gate] { gate->acquire(); });
    gate->release(count);
    const bool matched = QRegularExpression(QStringLiteral("^.$")).match(QStringLiteral("x")).hasMatch();
    Q_UNUSED(matched);
}

using Phase = PlayerStateMachine::Phase;

// Reply ids of engine commands whose answers matter.
constexpr quint64 kIgnoredReply = 0;
static_assert(EngineEvent::kNothingPlayed == MPV_ERROR_NOTHING_TO_PLAY);

// The engine's messages of one load kept to explain its failure.
constexpr qsizetype kMessagesKept = 16;
// How long a load waits for an OpenGL surface to get its render context.
constexpr int kSurfaceWaitMs = 1000;

class EmptyCdromCollection : public PlayerCdromCollectionObject {
public:
    int count() const override { return 0; }
    std::shared_ptr<PlayerCdromObject> item(int) const override { return nullptr; }
};

// Raises the state machine's notifications as the player's signals; false
// once a handler has destroyed the player.
// The picture always keeps its shape (black bars where the area's differs);
// stretching to fit lets it grow to the area, otherwise it only shrinks.
void applyScaling(MpvCore &core, bool stretchToFit)
{
    core.setFlag("keepaspect", true);
    core.setString("video-unscaled", stretchToFit ? QStringLiteral("no") : QStringLiteral("downscale-big"));
}

// The engine's events the state machine works with, decoded; the values
// the player reads are taken into engine on the way.
std::optional<EngineEvent> decode(const mpv_event *event, EngineValues &engine, Observed &taken)
{
    using Kind = EngineEvent::Kind;
    EngineEvent e;
    switch (event->event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        e.kind = Kind::LoadReply;
        e.replyId = event->reply_userdata;
        const auto *reply = static_cast<const mpv_event_command *>(event->data);
        if (event->error >= 0 && reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
            const QVariantMap result = MpvCore::nodeToVariant(&reply->result).toMap();
            e.entryId = result.value(QStringLiteral("playlist_entry_id"), -1).toLongLong();
        }
        return e;
    }
    case MPV_EVENT_START_FILE:
        engine.entryStarts();
        e.kind = Kind::StartFile;
        e.entryId = static_cast<const mpv_event_start_file *>(event->data)->playlist_entry_id;
        return e;
    case MPV_EVENT_FILE_LOADED:
        e.kind = Kind::FileLoaded;
        return e;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        e.kind = Kind::DurationReply;
        e.replyId = event->reply_userdata;
        const auto *prop = static_cast<const mpv_event_property *>(event->data);
        e.ok = event->error >= 0 && prop && prop->format == MPV_FORMAT_DOUBLE && prop->data;
        if (e.ok)
            e.number = *static_cast<const double *>(prop->data);
        return e;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        e.kind = Kind::PlaybackRestart;
        return e;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event->data);
        e.kind = Kind::EndFile;
        e.entryId = end->playlist_entry_id;
        switch (end->reason) {
        case MPV_END_FILE_REASON_EOF:
            e.reason = EngineEvent::EndReason::Eof;
            break;
        case MPV_END_FILE_REASON_STOP:
            e.reason = EngineEvent::EndReason::Stop;
            break;
        case MPV_END_FILE_REASON_QUIT:
            e.reason = EngineEvent::EndReason::Quit;
            break;
        case MPV_END_FILE_REASON_ERROR:
            e.reason = EngineEvent::EndReason::Error;
            break;
        case MPV_END_FILE_REASON_REDIRECT:
            e.reason = EngineEvent::EndReason::Redirect;
            break;
        default:
            e.reason = EngineEvent::EndReason::Stop;
            break;
        }
        e.error = end->error;
        e.insertId = end->playlist_insert_id;
        e.insertCount = end->playlist_insert_num_entries;
        return e;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        return engine.take(event, taken);
    default:
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------- lifetime

MediaPlayer::MediaPlayer(QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>([this](const EngineCommand &command) { return execute(command); }))
{
    // The video area is black whenever no picture is drawn on it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

MediaPlayer::~MediaPlayer()
{
    CancelWhenMpvLoaded(d->engineWait);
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
    prepareWindowThreadForLoad();
    PreloadMpvInBackground();
}

// ------------------------------------------------------ engine and surface

bool MediaPlayer::ensureCore()
{
    if (d->core)
        return true;
    if (d->coreFailed)
        return false;
    d->surfaceKind = d->forcedSurfaceKind.value_or(chooseVideoSurfaceKind());
    // Hardware decoding only where the OpenGL surface renders on a GPU: its
    // frames then stay on the GPU. The engine falls back to decoding on the
    // CPU by itself where no decoder or interop works ("auto-safe" tries only
    // the ones known to give correct pictures). The software surface needs
    // the frames in memory, where copying them back would cost more.
    d->core = std::make_unique<MpvCore>(
        d->surfaceKind == VideoSurfaceKind::None ? QStringLiteral("null") : QStringLiteral("libmpv"),
        d->surfaceKind == VideoSurfaceKind::OpenGL ? QStringLiteral("auto-safe") : QStringLiteral("no"));
    if (!d->core->isValid()) {
        d->core.reset();
        d->coreFailed = true;
        return false;
    }
    d->core->setDouble("volume", d->volume);
    applyScaling(*d->core, d->stretchToFit);
    // Subtitles: the default embedded track, and files beside the media with
    // its base name ("film.zh.ass"). Text that is not UTF-8 is read as
    // GB18030; CJK text in an installed CJK face.
    d->core->setString("sub-auto", QStringLiteral("fuzzy"));
    d->core->setString("sub-codepage", QStringLiteral("GB18030"));
    d->core->setString("sub-font", QStringLiteral("Noto Sans CJK SC"));
    // Track choices and the subtitle delay end with their media.
    d->core->setString("reset-on-next-file", QStringLiteral("aid,sid,secondary-sid,sub-delay"));
    for (const auto &[name, value] : d->engineOptions)
        d->core->setString(name.constData(), value);
    applyPictureSettings();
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
    if (d->core)
        d->states.videoReady();
}

PlayerLoadConditions MediaPlayer::prepareLoad()
{
    // While the library still loads in the background the window's thread
    // goes on (the window paints, input is taken); the load follows once
    // the library is in.
    if (!d->core && !d->coreFailed && MpvLoadingInBackground()) {
        awaitEngine();
        PlayerLoadConditions conditions;
        conditions.waitForEngine = true;
        return conditions;
    }
    ensureCore();
    ensureSurface();
    PlayerLoadConditions conditions;
    conditions.engine = d->core != nullptr;
    // An OpenGL surface gets its render context at its first paint; media
    // loaded before that would play without picture. A hidden player cannot
    // paint, so it loads at once (the picture follows when it is shown).
    conditions.waitForVideo = d->surface && !d->surface->isReady() && isVisible();
    return conditions;
}

void MediaPlayer::awaitEngine()
{
    if (d->engineWait != 0)
        return;
    d->engineWait = WhenMpvLoaded([this] {
        // On the loading thread; the destructor cancels this before the
        // player goes, and a posted call dies with its receiver.
        QMetaObject::invokeMethod(this, &MediaPlayer::onEngineLoaded, Qt::QueuedConnection);
    });
}

void MediaPlayer::onEngineLoaded()
{
    d->engineWait = 0;
    if (!d->states.waitsForEngine())
        return;
    d->states.engineReady(prepareLoad());
    flush();
}

bool MediaPlayer::execute(const EngineCommand &command)
{
    using Kind = EngineCommand::Kind;
    switch (command.kind) {
    case Kind::VideoActive:
        if (d->surface)
            d->surface->setActive(command.flag);
        return true;
    case Kind::WaitForVideo:
        QTimer::singleShot(kSurfaceWaitMs, this, [this, serial = command.replyId] { d->states.videoWaitOver(serial); });
        return true;
    default:
        break;
    }
    if (!d->core)
        return false;
    switch (command.kind) {
    case Kind::Unload:
        return d->core->commandAsync(kIgnoredReply, {QStringLiteral("stop")});
    case Kind::SetOption:
        return d->core->setString(command.name.constData(), command.text);
    case Kind::SetPause:
        return d->core->setFlag("pause", command.flag);
    case Kind::Load: {
        const QString flags = command.flag ? QStringLiteral("append") : QStringLiteral("replace");
        if (command.number <= 0)
            return d->core->commandAsync(command.replyId, {QStringLiteral("loadfile"), command.text, flags});
        // Named arguments: the position of the per-file options among
        // loadfile's arguments differs between engine versions.
        return d->core->commandAsyncNamed(command.replyId,
            {{"name", QStringLiteral("loadfile")}, {"url", command.text}, {"flags", flags},
                {"options", QStringLiteral("start=") + QString::number(command.number, 'f', 3)}});
    }
    case Kind::AskDuration:
        return d->core->getAsync(command.replyId, "duration", MPV_FORMAT_DOUBLE);
    case Kind::Seek:
        return d->core->commandAsync(kIgnoredReply,
            {QStringLiteral("seek"), QString::number(command.number, 'f', 3), QStringLiteral("absolute")});
    case Kind::ReselectVideo: {
        // The engine dropped its video output with the old render context.
        const QString vid = d->engine.vid;
        d->core->setString("vid", QStringLiteral("no"));
        d->core->setString("vid", vid.isEmpty() || vid == QLatin1String("no") ? QStringLiteral("auto") : vid);
        return true;
    }
    case Kind::VideoActive:
    case Kind::WaitForVideo:
        break;
    }
    return true;
}

// ------------------------------------------------------ events and notices

auto MediaPlayer::deliverer(const QPointer<MediaPlayer> &self)
{
    return PlayerStateMachine::Deliver([this, &self](const PlayerStateMachine::Notification &n) {
        if (n.play) {
            emit StatusChange();
        } else {
            // The picture is settled before anyone hears that the media is open.
            if (n.value == wmposMediaOpen)
                showPictureIfAny();
            // A new load: what went wrong before is no longer the news.
            if (n.value == wmposMediaChanging)
                forgetFailure();
            if (n.failed)
                noteFailure();
            emit OpenStateChange(n.value);
            if (n.failed && self)
                emit OpenFailed();
        }
        return !self.isNull();
    });
}

void MediaPlayer::forgetFailure()
{
    d->failure = {};
    d->endError = 0;
    d->engineMessages.clear();
}

bool MediaPlayer::takeEngineMessage(const mpv_event_log_message *message)
{
    // The engine's words on the load under way, should it fail.
    if (!message || message->log_level > MPV_LOG_LEVEL_WARN)
        return true;
    d->engineMessages << QString::fromUtf8(message->text).trimmed();
    if (d->engineMessages.size() > kMessagesKept)
        d->engineMessages.removeFirst();
    // The engine's messages come after its events: a failure reported
    // already may only now learn its cause.
    if (d->failure.kind == PlayerFailure::Kind::None || d->failure.kind == PlayerFailure::Kind::EngineMissing)
        return true;
    const PlayerFailure::Kind before = d->failure.kind;
    d->failure = PlayerFailure::classify(
        d->failure.engineError, MpvCore::errorText(d->failure.engineError), d->engineMessages);
    if (d->failure.kind == before)
        return true;
    const QPointer<MediaPlayer> self(this);
    emit FailureExplained();
    return !self.isNull();
}

void MediaPlayer::noteFailure()
{
    if (!d->core) {
        d->failure.kind = PlayerFailure::Kind::EngineMissing;
        d->failure.detail = QStringLiteral("the playback engine could not be started");
    } else {
        // An end without an error code that failed the open: the engine
        // showed nothing of the media.
        const int error = d->endError < 0 ? d->endError : MPV_ERROR_NOTHING_TO_PLAY;
        d->failure = PlayerFailure::classify(error, MpvCore::errorText(error), d->engineMessages);
    }
    qCWarning(lcPlayer).noquote() << "cannot open" << d->states.url() << "-" << d->failure.detail;
}

PlayerFailure MediaPlayer::lastFailure() const
{
    return d->failure;
}

bool MediaPlayer::flush()
{
    // Handlers may process events, call back into the player or destroy it.
    const QPointer<MediaPlayer> self(this);
    return d->states.flush(deliverer(self));
}

void MediaPlayer::drainEvents()
{
    const QPointer<MediaPlayer> self(this);
    const PlayerStateMachine::Deliver raise = deliverer(self);
    bool endReported = false;
    while (self && d->core) {
        const mpv_event *event = d->core->nextEvent();
        if (!event)
            break;
        if (takePictureEvent(event)) {
            if (!self)
                return;
            continue;
        }
        if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
            if (!takeEngineMessage(static_cast<const mpv_event_log_message *>(event->data)))
                return;
            continue;
        }
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end && end->error < 0)
                d->endError = end->error;
        }
        Observed taken = Observed::None;
        const std::optional<EngineEvent> decoded = decode(event, d->engine, taken);
        if (taken == Observed::Vid)
            showPictureIfAny();
        else if (taken != Observed::None)
            trackReported(int(taken));
        else if (event->event_id == MPV_EVENT_START_FILE)
            startTrackChoice();
        if (taken == Observed::ChapterList) {
            emit chaptersChanged();
            if (!self)
                return;
        }
        // An end belongs to the entry it was reported for, not to the next.
        endReported = (endReported && event->event_id != MPV_EVENT_START_FILE) || taken == Observed::EofReached;
        if (decoded && !d->states.take(*decoded, raise))
            return;
    }
    if (!self)
        return;
    // The engine's batch gives the end, the duration and the position in no
    // fixed order: the end reported in it is judged again with all of them.
    if (endReported) {
        if (const std::optional<EngineEvent> end = d->engine.raised(Observed::EofReached);
            end && !d->states.take(*end, raise))
            return;
    }
    d->states.endOfPass(raise);
}

// ---------------------------------------------------------------- transport

QString MediaPlayer::URL() const
{
    return d->states.url();
}

void MediaPlayer::setURL(const QString &url)
{
    setURL(url, 0);
}

void MediaPlayer::setURL(const QString &url, double startSeconds)
{
    if (url.isEmpty()) {
        close();
        return;
    }
    if (d->states.setURL(url, prepareLoad(), startSeconds))
        flush();
}

double MediaPlayer::mediaDuration() const
{
    return d->states.phase() == Phase::Open ? d->states.entryDuration() : -1;
}

bool MediaPlayer::isSeekable() const
{
    return d->core && d->states.phase() == Phase::Open && d->engine.seekable;
}

void MediaPlayer::setCurrentPlaylist(const std::shared_ptr<PlayerPlaylistObject> &playlist)
{
    if (!playlist)
        return;
    // A list without media closes the old media; nothing is loaded for it.
    const PlayerLoadConditions conditions = playlist->urls().isEmpty() ? PlayerLoadConditions{} : prepareLoad();
    if (d->states.setPlaylist(playlist->urls(), playlist->engineOptions(), conditions))
        flush();
}

void MediaPlayer::play()
{
    const PlayerLoadConditions conditions = d->states.playLoads() ? prepareLoad() : PlayerLoadConditions{};
    if (d->states.play(conditions))
        flush();
}

void MediaPlayer::pause()
{
    if (d->states.pause())
        flush();
}

void MediaPlayer::stop()
{
    if (d->states.stop())
        flush();
}

void MediaPlayer::close()
{
    QPointer<MediaPlayer> self(this);
    stop();
    if (!self)
        return;
    d->states.close();
    flush();
}

double MediaPlayer::position() const
{
    return d->core ? d->states.position() : 0;
}

QString MediaPlayer::positionText() const
{
    return d->states.phase() == Phase::Open ? PlayerText::position(position()) : QString();
}

void MediaPlayer::seek(double seconds)
{
    d->states.seek(seconds);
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
    return d->states.autoStart();
}

void MediaPlayer::setAutoStart(bool on)
{
    // Takes effect with the next media given.
    d->states.setAutoStart(on);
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
    // The chosen channel first, on both speakers; the balance acts on the result.
    if (d->channel != Channel::Both) {
        const char *from = d->channel == Channel::Left ? "c0" : "c1";
        filters << QStringLiteral("@channel:lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=%1|c1=%1]")
                       .arg(QLatin1String(from));
    }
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
    return PlayerText::duration(d->states.itemDuration(item));
}

int MediaPlayer::bufferingPercent() const
{
    const Phase phase = d->states.phase();
    if (!d->core || (phase != Phase::Loading && phase != Phase::Open))
        return 0;
    const qint64 state = d->engine.bufferingState;
    if (state < 0)
        return d->states.network() ? 0 : 100;
    return int(std::clamp<qint64>(state, 0, 100));
}

int MediaPlayer::downloadPercent() const
{
    if (!d->states.hasMedia())
        return 0;
    if (!d->states.network())
        return 100;
    if (!d->core || d->states.phase() != Phase::Open)
        return 0;
    const EngineValues &e = d->engine;
    if (e.cacheEof)
        return 100;
    double percent = 0;
    if (e.fileSize > 0 && e.streamPos >= 0) {
        percent = 100.0 * double(e.streamPos) / double(e.fileSize);
    } else if (d->states.entryDuration() > 0 && e.cacheEnd >= 0) {
        percent = 100.0 * e.cacheEnd / d->states.entryDuration();
    } else {
        // A stream without known length: how full the read-ahead window is.
        percent = e.readAheadSecs > 0 ? 100.0 * e.cacheDuration / e.readAheadSecs : 0;
    }
    return int(std::clamp(percent, 0.0, 100.0));
}

// ------------------------------------------------------------- plain members

int MediaPlayer::playState() const
{
    return d->states.playState();
}

int MediaPlayer::openState() const
{
    return d->states.openState();
}

bool MediaPlayer::stretchToFit() const
{
    return d->stretchToFit;
}

void MediaPlayer::setStretchToFit(bool on)
{
    d->stretchToFit = on;
    if (d->core)
        applyScaling(*d->core, on);
}

bool MediaPlayer::hasVideo() const
{
    // Only a definite "no track" counts: a value not yet reported for this
    // media must not blank a picture that is there.
    return d->states.phase() == PlayerStateMachine::Phase::Open && d->engine.vid != QLatin1String("no");
}

void MediaPlayer::showPictureIfAny()
{
    // Media without a picture (audio) leaves no frame of the media before on
    // the area: it is black, as after stop.
    if (d->surface && d->states.phase() == PlayerStateMachine::Phase::Open)
        d->surface->setActive(hasVideo());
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
    return std::make_shared<PlayerMediaObject>(this, d->states.item());
}

std::shared_ptr<PlayerNetworkObject> MediaPlayer::network()
{
    return std::make_shared<PlayerNetworkObject>(this);
}

std::shared_ptr<PlayerCdromCollectionObject> MediaPlayer::cdromCollection()
{
    std::shared_ptr<PlayerCdromCollectionObject> collection
        = d->driveFactory ? d->driveFactory() : std::make_shared<LinuxCdromCollection>();
    if (!collection)
        collection = std::make_shared<EmptyCdromCollection>();
    return collection;
}

void MediaPlayer::setDriveCollectionFactory(DriveCollectionFactory factory)
{
    d->driveFactory = std::move(factory);
}

void MediaPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (d->surface && d->surface->widget()->parentWidget() == this)
        d->surface->widget()->setGeometry(rect());
}

bool MediaPlayer::hasVideoTrack() const
{
    // A track number once the engine has chosen; before that (and with
    // nothing loaded) it reports its setting, "auto".
    bool number = false;
    d->engine.vid.toInt(&number);
    return d->core && d->states.phase() == Phase::Open && number;
}

void MediaPlayer::addSubtitle(const QString &path)
{
    // The user's own choice: the engine's default is not reviewed after it.
    d->subtitleChoicePending = false;
    d->wantedSid.reset(); // the engine selects the new track
    if (d->core)
        d->core->commandAsync(kIgnoredReply, {QStringLiteral("sub-add"), path, QStringLiteral("select")});
}

void MediaPlayer::showOsdMessage(const QString &text, int durationMs)
{
    d->lastOsdMessage = text;
    if (d->core)
        d->core->commandAsync(kIgnoredReply, {QStringLiteral("show-text"), text, QString::number(durationMs)});
}

void MediaPlayer::showOsdProgress()
{
    if (d->core)
        d->core->commandAsync(kIgnoredReply, {QStringLiteral("show-progress")});
}

QWidget *MediaPlayer::fullScreenWindow() const
{
    return d->fullScreenWindow;
}
