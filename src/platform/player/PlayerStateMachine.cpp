#include "PlayerStateMachine.h"

#include <algorithm>
#include <cmath>

namespace {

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

EngineCommand command(EngineCommand::Kind kind)
{
    EngineCommand c;
    c.kind = kind;
    return c;
}

EngineCommand flagCommand(EngineCommand::Kind kind, bool on)
{
    EngineCommand c = command(kind);
    c.flag = on;
    return c;
}

} // namespace

PlayerStateMachine::PlayerStateMachine(CommandSink sink) : m_sink(std::move(sink)) { }

bool PlayerStateMachine::issue(EngineCommand command)
{
    return m_sink && m_sink(command);
}

// ------------------------------------------------------------ notifications

void PlayerStateMachine::queuePlayState(int state)
{
    if (state == m_latestPlay)
        return;
    m_latestPlay = state;
    m_queue.append({true, state});
}

void PlayerStateMachine::queueOpenState(int state, bool failed)
{
    if (state == m_latestOpen)
        return;
    m_latestOpen = state;
    m_queue.append({false, state, failed});
}

bool PlayerStateMachine::flush(const Deliver &deliver)
{
    // A nested flush simply goes on with the same queue, so the order holds.
    while (!m_queue.isEmpty()) {
        const Notification n = m_queue.takeFirst();
        if (n.play)
            m_playState = n.value;
        else
            m_openState = n.value;
        if (!deliver(n))
            return false; // the owner, and this machine with it, are gone
    }
    return true;
}

// ------------------------------------------------------------------ loading

bool PlayerStateMachine::setURL(const QString &url, PlayerLoadConditions conditions, double startSeconds)
{
    m_startAt = std::isfinite(startSeconds) ? std::max(0.0, startSeconds) : 0.0;
    m_url = url;
    m_urls = QStringList{url};
    m_engineOptions.clear();
    return startLoad(true, false, conditions);
}

bool PlayerStateMachine::setPlaylist(
    const QStringList &urls, const QStringList &engineOptions, PlayerLoadConditions conditions)
{
    if (urls.isEmpty()) {
        // A list without media: the old media is closed, nothing opens.
        unload();
        m_phase = Phase::Idle;
        m_url.clear();
        m_urls.clear();
        ++m_item;
        queueOpenState(wmposPlaylistChanging);
        queueOpenState(wmposPlaylistOpenNoMedia);
        if (m_latestPlay != wmppsUndefined)
            queuePlayState(wmppsStopped);
        return true;
    }
    m_urls = urls;
    m_engineOptions = engineOptions;
    m_url = m_urls.first();
    m_startAt = 0;
    return startLoad(true, false, conditions);
}

bool PlayerStateMachine::startLoad(bool newItem, bool playNow, PlayerLoadConditions conditions)
{
    unload(); // forget the entries of what played before
    // Loading the item again (play after stop or a failure) starts it from
    // the beginning; only the load of a newly given item starts elsewhere.
    if (!newItem)
        m_startAt = 0;
    if (newItem) {
        ++m_item;
        queueOpenState(wmposPlaylistChanging);
    }
    m_network = isNetworkAddress(m_url);
    m_phase = Phase::Loading;
    m_load.userPaused = !(m_autoStart || playNow);

    // The old media goes at once; the new one is on its way.
    m_latestOpen = -1; // each load reports its open states afresh
    queueOpenState(wmposMediaChanging);
    queueOpenState(wmposMediaLocating);
    queuePlayState(wmppsTransitioning);

    if (conditions.waitForEngine) {
        // Everything said of the item meanwhile (pause, play, a seek) is
        // kept in m_load and goes with the load.
        m_load.waitsForEngine = true;
        return true;
    }
    loadIntoEngine(conditions);
    return true;
}

void PlayerStateMachine::engineReady(PlayerLoadConditions conditions)
{
    if (!m_load.waitsForEngine)
        return;
    m_load.waitsForEngine = false;
    loadIntoEngine(conditions);
}

void PlayerStateMachine::loadIntoEngine(PlayerLoadConditions conditions)
{
    if (!conditions.engine) {
        failOpen();
        return;
    }
    issue(flagCommand(EngineCommand::Kind::VideoActive, true));
    if (conditions.waitForVideo) {
        // A surface that cannot make its render context must not hold the
        // media back for long.
        m_load.waitsForVideo = true;
        EngineCommand wait = command(EngineCommand::Kind::WaitForVideo);
        wait.replyId = ++m_waitSerial;
        issue(wait);
    } else {
        issueLoad();
    }
}

void PlayerStateMachine::issueLoad()
{
    m_load.waitsForVideo = false;
    for (const QString &option : std::as_const(m_engineOptions)) {
        if (const auto kv = splitOption(option)) {
            EngineCommand set = command(EngineCommand::Kind::SetOption);
            set.name = kv->first;
            set.text = kv->second;
            issue(set);
        }
    }
    issue(flagCommand(EngineCommand::Kind::SetPause, m_load.userPaused));
    m_staleIdLimit = m_highestEntryId;
    for (qsizetype i = 0; i < m_urls.size(); ++i) {
        EngineCommand load = flagCommand(EngineCommand::Kind::Load, i > 0);
        load.text = m_urls.at(i);
        if (i == 0)
            load.number = m_startAt;
        load.replyId = m_nextReplyId++;
        if (issue(load))
            m_load.pendingLoads.append(load.replyId);
    }
    if (m_load.pendingLoads.isEmpty())
        failOpen();
}

void PlayerStateMachine::videoReady()
{
    if (m_load.waitsForVideo) {
        issueLoad();
    } else if (m_phase == Phase::Loading || m_phase == Phase::Open) {
        // The render context was made anew under a loaded file: the engine
        // dropped its video output with the old one.
        issue(command(EngineCommand::Kind::ReselectVideo));
    }
}

void PlayerStateMachine::videoWaitOver(quint64 serial)
{
    if (m_load.waitsForVideo && serial == m_waitSerial)
        issueLoad();
}

void PlayerStateMachine::unload()
{
    // Events of the entries dropped here are ignored from now on.
    if (m_phase == Phase::Loading || m_phase == Phase::Open)
        issue(command(EngineCommand::Kind::Unload));
    m_load = {};
    m_entry = {};
    issue(flagCommand(EngineCommand::Kind::VideoActive, false));
}

void PlayerStateMachine::failOpen(bool nothingPlayed)
{
    // After an error: nothing open, ready for the next command. Once
    // something of the item has played, the item simply stops instead,
    // which also ends the clocks its playing started.
    const bool played = nothingPlayed ? m_load.earlierPlayed : m_load.played;
    unload();
    m_phase = played ? Phase::Stopped : Phase::Failed;
    if (played) {
        queuePlayState(wmppsStopped);
    } else {
        // Also after Ready of an entry that showed nothing: Ready follows
        // the failure again, so that the failure is heard.
        if (m_latestPlay == wmppsReady)
            m_latestPlay = -1;
        queueOpenState(wmposPlaylistOpenNoMedia, true);
        queuePlayState(wmppsReady);
    }
}

// ------------------------------------------------------------------- events

bool PlayerStateMachine::take(const EngineEvent &event, const Deliver &deliver)
{
    const qsizetype queued = m_queue.size();
    handle(event);
    return m_queue.size() > queued ? flush(deliver) : true;
}

bool PlayerStateMachine::endOfPass(const Deliver &deliver)
{
    if (!m_entry.endPending)
        return true;
    m_entry.endPending = false;
    handleEndReached();
    return flush(deliver);
}

void PlayerStateMachine::handle(const EngineEvent &event)
{
    using Kind = EngineEvent::Kind;
    const bool active = m_phase == Phase::Loading || m_phase == Phase::Open;
    switch (event.kind) {
    case Kind::LoadReply: {
        const qsizetype index = m_load.pendingLoads.indexOf(event.replyId);
        if (index < 0)
            return;
        m_load.pendingLoads.removeAt(index);
        const qint64 entry = event.entryId;
        if (entry > 0) {
            if (!m_load.entryIds.contains(entry))
                m_load.entryIds.append(entry);
            m_highestEntryId = std::max(m_highestEntryId, entry);
        } else if (m_load.pendingLoads.isEmpty() && m_load.entryIds.isEmpty() && m_phase == Phase::Loading) {
            failOpen(); // not even one entry could be added
        }
        return;
    }
    case Kind::StartFile: {
        const qint64 id = event.entryId;
        m_highestEntryId = std::max(m_highestEntryId, id);
        if (!active)
            return;
        const bool ours = m_load.entryIds.contains(id) || (!m_load.pendingLoads.isEmpty() && id > m_staleIdLimit);
        if (!ours)
            return;
        if (!m_load.entryIds.contains(id))
            m_load.entryIds.append(id);
        m_entry = {};
        m_entry.id = id;
        if (m_load.entryStarted) {
            // The next entry of a list: it opens like a new media.
            m_phase = Phase::Loading;
            m_latestOpen = -1;
            queueOpenState(wmposMediaChanging);
            queueOpenState(wmposMediaLocating);
            queuePlayState(wmppsTransitioning);
        }
        m_load.entryStarted = true;
        queueOpenState(m_network ? wmposMediaConnecting : wmposMediaLoading);
        return;
    }
    case Kind::FileLoaded: {
        if (m_phase != Phase::Loading || m_entry.id < 0)
            return;
        m_entry.fileLoaded = true;
        if (m_network)
            queueOpenState(wmposMediaLoading);
        queueOpenState(wmposMediaOpening);
        // Change events of the duration may have come before this event and
        // been passed over; the reply to this request reports the loaded
        // file's own.
        EngineCommand ask = command(EngineCommand::Kind::AskDuration);
        ask.replyId = m_nextReplyId++;
        m_entry.durationRequest = ask.replyId;
        if (!issue(ask))
            m_entry.durationSettled = true;
        return;
    }
    case Kind::DurationReply:
        if (event.replyId != m_entry.durationRequest || m_entry.durationRequest == 0)
            return;
        m_entry.durationRequest = 0;
        if (event.ok)
            noteDuration(event.number);
        m_entry.durationSettled = true;
        openIfReady();
        return;
    case Kind::PlaybackRestart:
        // The first start of playback (also when loaded paused) after the
        // file loaded: the audio/video chains work.
        if (m_phase != Phase::Loading || !m_entry.fileLoaded)
            return;
        m_entry.playbackRestarted = true;
        openIfReady();
        return;
    case Kind::EndFile:
        handleEntryEnd(event);
        return;
    case Kind::TimePos:
        m_entry.timePos = event.number;
        return;
    case Kind::FileSize:
        m_fileSize = event.integer;
        return;
    case Kind::StreamPos:
        m_streamPos = event.integer;
        return;
    case Kind::Duration:
    case Kind::PausedForCache:
    case Kind::EofReached:
        break;
    }
    // Values from before our file loaded belong to earlier media.
    if (!m_entry.fileLoaded || !active)
        return;
    switch (event.kind) {
    case Kind::Duration:
        if (event.number > 0) {
            noteDuration(event.number);
            m_entry.durationSettled = true;
            openIfReady();
        }
        return;
    case Kind::PausedForCache:
        m_entry.pausedForCache = event.flag;
        if (m_phase == Phase::Open)
            updatePlayState();
        return;
    case Kind::EofReached:
        m_entry.endPending = event.flag;
        m_entry.nothingPlayed = event.flag && event.nothingPlayed;
        return;
    default:
        return;
    }
}

void PlayerStateMachine::handleEntryEnd(const EngineEvent &end)
{
    using Reason = EngineEvent::EndReason;
    const qint64 id = end.entryId;
    if (!m_load.entryIds.contains(id) || (m_phase != Phase::Loading && m_phase != Phase::Open))
        return;
    switch (end.reason) {
    case Reason::Redirect: {
        // The address was a playlist: its entries replace it.
        const qsizetype at = m_load.entryIds.indexOf(id);
        m_load.entryIds.removeAt(at);
        for (int i = 0; i < end.insertCount; ++i)
            m_load.entryIds.insert(at + i, end.insertId + i);
        m_highestEntryId = std::max<qint64>(m_highestEntryId, end.insertId + end.insertCount - 1);
        m_load.entryStarted = false;
        m_latestOpen = -1;
        return;
    }
    case Reason::Eof:
    case Reason::Error:
        break;
    default:
        return; // stopped or replaced by us
    }
    // The engine tells an entry of which it showed nothing by its error.
    const bool nothingPlayed = end.nothingPlayed || end.error == EngineEvent::kNothingPlayed;
    if (m_phase == Phase::Open && !nothingPlayed)
        m_load.played = m_load.earlierPlayed = true;
    const bool last = m_load.entryIds.last() == id;
    m_entry = {};
    if (!last) {
        m_phase = Phase::Loading; // the engine goes on with the next entry
        return;
    }
    if (m_phase == Phase::Open && end.reason == Reason::Eof && !nothingPlayed) {
        // The engine let go of the last entry at its end (the end is normally
        // kept open and examined in handleEndOfMedia).
        unload();
        m_phase = Phase::Stopped;
        queuePlayState(wmppsMediaEnded);
        queuePlayState(wmppsStopped);
        return;
    }
    failOpen(nothingPlayed);
}

void PlayerStateMachine::noteDuration(double seconds)
{
    if (seconds <= 0)
        return;
    m_entry.duration = seconds;
    m_durations.insert(m_item, seconds);
    if (m_durations.size() > qsizetype(kDurationsKept))
        m_durations.removeIf([this](const auto &entry) { return entry.key() + kDurationsKept <= m_item; });
}

void PlayerStateMachine::openIfReady()
{
    // The media is open and its audio/video chains work.
    if (m_phase != Phase::Loading || !m_entry.fileLoaded || !m_entry.playbackRestarted || !m_entry.durationSettled)
        return;
    m_phase = Phase::Open;
    queueOpenState(wmposMediaOpen);
    if (m_load.pendingSeek) {
        const double target = *m_load.pendingSeek;
        m_load.pendingSeek.reset();
        seek(target);
    }
    updatePlayState();
}

void PlayerStateMachine::handleEndReached()
{
    if (!m_entry.fileLoaded)
        return;
    if (m_entry.nothingPlayed) {
        // Loaded, but the engine could read nothing of it to its end.
        if (m_phase == Phase::Loading || m_phase == Phase::Open)
            failOpen(true);
        return;
    }
    if (m_phase == Phase::Loading && m_entry.playbackRestarted) {
        // Played to the end before the duration's reply came: it did open.
        m_entry.durationSettled = true;
        openIfReady();
    }
    if (m_phase == Phase::Open)
        handleEndOfMedia();
    else if (m_phase == Phase::Loading)
        failOpen(); // loaded but ended before any playback: nothing playable
}

void PlayerStateMachine::handleEndOfMedia()
{
    // The engine holds the end of the last entry open, so what was reached
    // can be read: a network stream that broke off early ends as stopped,
    // never as played to its end.
    bool cut = false;
    if (m_network) {
        const double duration = m_entry.duration;
        const double reached = m_entry.timePos;
        if (duration > 0 && reached >= 0)
            cut = reached < duration - std::max(0.5, duration * 0.02);
        else if (m_fileSize > 0 && m_streamPos >= 0)
            cut = m_streamPos < m_fileSize;
    }
    unload();
    m_phase = Phase::Stopped;
    if (!cut)
        queuePlayState(wmppsMediaEnded);
    queuePlayState(wmppsStopped);
}

void PlayerStateMachine::updatePlayState()
{
    if (m_phase != Phase::Open)
        return;
    int state;
    if (m_load.userPaused)
        state = m_entry.everPlayed ? wmppsPaused : wmppsReady;
    else
        state = m_entry.pausedForCache ? wmppsBuffering : wmppsPlaying;
    if (state == wmppsPlaying || state == wmppsBuffering)
        m_entry.everPlayed = m_load.played = true;
    queuePlayState(state);
}

// ---------------------------------------------------------------- transport

bool PlayerStateMachine::playLoads() const
{
    return (m_phase == Phase::Stopped || m_phase == Phase::Failed) && !m_urls.isEmpty();
}

bool PlayerStateMachine::play(PlayerLoadConditions conditions)
{
    switch (m_phase) {
    case Phase::Idle:
        return false; // nothing to play
    case Phase::Loading:
        if (m_load.userPaused) {
            m_load.userPaused = false;
            issue(flagCommand(EngineCommand::Kind::SetPause, false));
        }
        return false;
    case Phase::Open:
        if (!m_load.userPaused)
            return false;
        m_load.userPaused = false;
        issue(flagCommand(EngineCommand::Kind::SetPause, false));
        updatePlayState();
        return true;
    case Phase::Stopped:
    case Phase::Failed:
        return playLoads() && startLoad(false, true, conditions);
    }
    return false;
}

bool PlayerStateMachine::pause()
{
    if ((m_phase != Phase::Loading && m_phase != Phase::Open) || m_load.userPaused)
        return false;
    m_load.userPaused = true;
    issue(flagCommand(EngineCommand::Kind::SetPause, true));
    updatePlayState();
    return true;
}

bool PlayerStateMachine::stop()
{
    if (m_phase != Phase::Loading && m_phase != Phase::Open && m_phase != Phase::Failed)
        return false;
    unload();
    m_phase = Phase::Stopped;
    queuePlayState(wmppsStopped);
    return true;
}

void PlayerStateMachine::close()
{
    unload();
    m_phase = Phase::Idle;
    m_url.clear();
    m_urls.clear();
    m_engineOptions.clear();
    queueOpenState(wmposUndefined);
}

void PlayerStateMachine::seek(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (m_phase == Phase::Loading) {
        m_load.pendingSeek = seconds;
        return;
    }
    if (m_phase != Phase::Open)
        return;
    // The engine reads a negative absolute target as counted from the end.
    EngineCommand seek = command(EngineCommand::Kind::Seek);
    seek.number = std::max(0.0, seconds);
    if (m_entry.duration > 0)
        seek.number = std::min(seek.number, m_entry.duration);
    issue(seek);
}

// ---------------------------------------------------------------- read-outs

double PlayerStateMachine::position() const
{
    if (m_phase != Phase::Open)
        return 0;
    const double pos = m_entry.timePos;
    return std::isfinite(pos) && pos > 0 ? pos : 0;
}

double PlayerStateMachine::itemDuration(quint64 item) const
{
    if (item == 0)
        return -1;
    if (item == m_item && m_entry.fileLoaded && m_entry.duration > 0)
        return m_entry.duration;
    return m_durations.value(item, -1);
}
