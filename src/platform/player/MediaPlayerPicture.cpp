// The player's picture, sound and position controls: aspect, speed, channel,
// mute, the A-B loop, chapters and screenshots. Every value is kept in the
// player and written to the engine when it exists, so that a choice made
// before the first media holds once the engine is made.
#include "MediaPlayer.h"
#include "MediaPlayerPrivate.h"

#include <algorithm>

namespace {

// Reply ids of screenshot commands; far above the state machine's own.
constexpr quint64 kScreenshotReplyBase = quint64(1) << 62;

QString aspectValue(double ratio)
{
    // "-1": the media's own shape (its display aspect).
    return ratio > 0 ? QString::number(ratio, 'f', 6) : QStringLiteral("-1");
}

QString loopValue(double seconds)
{
    return seconds >= 0 ? QString::number(seconds, 'f', 3) : QStringLiteral("no");
}

} // namespace

void MediaPlayer::applyPictureSettings()
{
    if (!d->core)
        return;
    d->core->setString("video-aspect-override", aspectValue(d->aspect));
    d->core->setDouble("speed", d->speed);
    d->core->setFlag("mute", d->muted);
    d->core->setString("ab-loop-a", loopValue(d->loopA));
    d->core->setString("ab-loop-b", loopValue(d->loopB));
}

bool MediaPlayer::takePictureEvent(const mpv_event *event)
{
    if (event->event_id == MPV_EVENT_START_FILE && (d->loopA >= 0 || d->loopB >= 0))
        setLoop(-1, -1); // the event still goes to the state machine
    if (event->event_id != MPV_EVENT_COMMAND_REPLY || event->reply_userdata < kScreenshotReplyBase)
        return false;
    const QString path = d->screenshots.take(event->reply_userdata);
    if (!path.isEmpty())
        emit ScreenshotDone(path, event->error >= 0);
    return true;
}

double MediaPlayer::aspectOverride() const
{
    return d->aspect;
}

void MediaPlayer::setAspectOverride(double ratio)
{
    d->aspect = ratio > 0 ? ratio : 0;
    if (d->core)
        d->core->setString("video-aspect-override", aspectValue(d->aspect));
}

double MediaPlayer::speed() const
{
    return d->speed;
}

void MediaPlayer::setSpeed(double speed)
{
    speed = std::clamp(speed, 0.25, 4.0);
    if (qFuzzyCompare(speed, d->speed))
        return;
    d->speed = speed;
    if (d->core)
        d->core->setDouble("speed", speed);
    emit speedChanged(speed);
}

MediaPlayer::Channel MediaPlayer::channel() const
{
    return d->channel;
}

void MediaPlayer::setChannel(Channel channel)
{
    d->channel = channel;
    applyAudioFilter();
}

bool MediaPlayer::muted() const
{
    return d->muted;
}

void MediaPlayer::setMuted(bool on)
{
    d->muted = on;
    if (d->core)
        d->core->setFlag("mute", on);
}

double MediaPlayer::duration() const
{
    return d->states.phase() == PlayerStateMachine::Phase::Open ? d->engine.duration : -1;
}

double MediaPlayer::loopA() const
{
    return d->loopA;
}

double MediaPlayer::loopB() const
{
    return d->loopB;
}

void MediaPlayer::setLoop(double a, double b)
{
    d->loopA = a;
    d->loopB = b;
    if (!d->core)
        return;
    d->core->setString("ab-loop-a", loopValue(a));
    d->core->setString("ab-loop-b", loopValue(b));
}

QList<MediaPlayer::Chapter> MediaPlayer::chapters() const
{
    // The engine's list is empty while nothing is loaded; it may arrive
    // before the media counts as open.
    QList<Chapter> list;
    if (!d->core)
        return list;
    for (const auto &[title, start] : d->engine.chapters)
        list.append({title, start});
    return list;
}

int MediaPlayer::currentChapter() const
{
    return d->core ? int(d->engine.chapter) : -1;
}

void MediaPlayer::goToChapter(int index)
{
    const QList<Chapter> list = chapters();
    if (index < 0 || index >= list.size())
        return;
    seek(list[index].start);
}

bool MediaPlayer::saveScreenshot(const QString &path)
{
    if (!d->core || d->states.phase() != PlayerStateMachine::Phase::Open)
        return false;
    const quint64 id = kScreenshotReplyBase + d->nextScreenshot++;
    if (!d->core->commandAsync(id, {QStringLiteral("screenshot-to-file"), path, QStringLiteral("subtitles")}))
        return false;
    d->screenshots.insert(id, path);
    return true;
}
