// The audio and subtitle tracks of the media open, and the subtitle delay.
// Choices are written to the engine without waiting and kept at once in the
// copies the window's thread reads; the engine's reports confirm them.
#include "MediaPlayer.h"

#include "MediaPlayerPrivate.h"

#include <cmath>
#include <optional>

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

// Writes a track choice and keeps it as the value read until the engine
// reports it.
void choose(MpvCore &core, const char *name, QString &value, std::optional<QString> &wanted, int id)
{
    value = trackValue(id);
    wanted = value;
    core.setString(name, value);
}

// A report of a track property: the choice still on its way stays.
void confirm(QString &value, std::optional<QString> &wanted)
{
    if (!wanted)
        return;
    if (value == *wanted)
        wanted.reset();
    else
        value = *wanted;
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
    choose(*d->core, "aid", d->engine.aid, d->wantedAid, id);
}

void MediaPlayer::setSubtitleTrack(int id)
{
    if (!d->core || d->states.phase() != Phase::Open)
        return;
    d->subtitleChoicePending = false;
    // The engine shows a track in one place only.
    if (id > 0 && id == trackId(d->engine.secondarySid))
        setSecondarySubtitleTrack(0);
    choose(*d->core, "sid", d->engine.sid, d->wantedSid, id);
}

void MediaPlayer::setSecondarySubtitleTrack(int id)
{
    if (!d->core || d->states.phase() != Phase::Open || (id > 0 && id == trackId(d->engine.sid)))
        return;
    choose(*d->core, "secondary-sid", d->engine.secondarySid, d->wantedSecondarySid, id);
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
    d->wantedAid.reset();
    d->wantedSid.reset();
    d->wantedSecondarySid.reset();
    d->subtitleDelay = 0;
    d->subtitleChoicePending = true;
}

void MediaPlayer::trackReported(int observed)
{
    switch (Observed(observed)) {
    case Observed::Aid:
        confirm(d->engine.aid, d->wantedAid);
        break;
    case Observed::Sid:
        confirm(d->engine.sid, d->wantedSid);
        reviewSubtitleChoice();
        break;
    case Observed::SecondarySid:
        confirm(d->engine.secondarySid, d->wantedSecondarySid);
        break;
    case Observed::TrackList:
        reviewSubtitleChoice();
        break;
    default:
        break;
    }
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
    if (preferred > 0)
        choose(*d->core, "sid", d->engine.sid, d->wantedSid, preferred);
}
