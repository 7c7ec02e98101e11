// The audio and subtitle tracks of the media open, and the subtitle delay.
// Choices are written to the engine without waiting and kept at once in the
// copies the window's thread reads; the engine's reports confirm them.
#include "MediaPlayer.h"

#include "MediaPlayerPrivate.h"

#include <cmath>

namespace {

using Phase = PlayerStateMachine::Phase;

// The engine's track property ("no", "auto", "2") as an id; 0 for none.
int trackId(const QString &value)
{
    bool ok = false;
    const int id = value.toInt(&ok);
    return ok ? id : 0;
}

QString trackValue(int id)
{
    return id > 0 ? QString::number(id) : QStringLiteral("no");
}

} // namespace

QList<MediaTrack> MediaPlayer::tracks() const
{
    return d->core && d->states.phase() == Phase::Open ? d->engine.tracks : QList<MediaTrack>();
}

int MediaPlayer::audioTrack() const
{
    return d->core && d->states.phase() == Phase::Open ? trackId(d->engine.aid) : 0;
}

int MediaPlayer::subtitleTrack() const
{
    return d->core && d->states.phase() == Phase::Open ? trackId(d->engine.sid) : 0;
}

int MediaPlayer::secondarySubtitleTrack() const
{
    return d->core && d->states.phase() == Phase::Open ? trackId(d->engine.secondarySid) : 0;
}

void MediaPlayer::setAudioTrack(int id)
{
    if (!d->core || d->states.phase() != Phase::Open)
        return;
    d->engine.aid = trackValue(id);
    d->core->setString("aid", d->engine.aid);
}

void MediaPlayer::setSubtitleTrack(int id)
{
    if (!d->core || d->states.phase() != Phase::Open)
        return;
    d->subtitleChoicePending = false;
    // The engine shows a track in one place only.
    if (id > 0 && id == trackId(d->engine.secondarySid))
        setSecondarySubtitleTrack(0);
    d->engine.sid = trackValue(id);
    d->core->setString("sid", d->engine.sid);
}

void MediaPlayer::setSecondarySubtitleTrack(int id)
{
    if (!d->core || d->states.phase() != Phase::Open || (id > 0 && id == trackId(d->engine.sid)))
        return;
    d->engine.secondarySid = trackValue(id);
    d->core->setString("secondary-sid", d->engine.secondarySid);
}

double MediaPlayer::subtitleDelay() const
{
    return d->core && d->states.phase() == Phase::Open ? d->subtitleDelay : 0;
}

void MediaPlayer::setSubtitleDelay(double seconds)
{
    if (!d->core || d->states.phase() != Phase::Open || !std::isfinite(seconds))
        return;
    // Whole milliseconds: repeated steps of 0.5 s add up exactly.
    d->subtitleDelay = std::round(seconds * 1000) / 1000;
    d->core->setDouble("sub-delay", d->subtitleDelay);
}

void MediaPlayer::startTrackChoice()
{
    // The reports about the media before must not be taken for this one's.
    d->engine.tracks.clear();
    d->engine.aid.clear();
    d->engine.sid.clear();
    d->engine.secondarySid.clear();
    d->subtitleDelay = 0;
    d->subtitleChoicePending = true;
}

void MediaPlayer::reviewSubtitleChoice()
{
    // The engine has chosen once the track property holds a number or "no"
    // (before, it reports its setting, "auto") and the tracks are listed.
    if (!d->subtitleChoicePending || !d->core || d->engine.tracks.isEmpty() || d->engine.sid.isEmpty()
        || d->engine.sid == QLatin1String("auto"))
        return;
    const int chosen = trackId(d->engine.sid);
    if (chosen > 0 && !MediaTracks::find(d->engine.tracks, MediaTrack::Kind::Subtitle, chosen))
        return; // the list does not hold it yet
    d->subtitleChoicePending = false;
    // Of two Chinese tracks tagged alike, the Simplified one is shown.
    const int preferred = MediaTracks::preferSimplified(d->engine.tracks, chosen);
    if (preferred > 0) {
        d->engine.sid = trackValue(preferred);
        d->core->setString("sid", d->engine.sid);
    }
}
