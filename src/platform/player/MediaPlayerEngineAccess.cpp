// The engine-access back door for tests and benchmarks (the program itself
// never uses it).
#include "MediaPlayerEngineAccess.h"

#include "MediaPlayerPrivate.h"

QVariant MediaPlayerEngineAccess::property(const MediaPlayer &player, const char *name)
{
    // No engine exists before the first media is given, so this answers an invalid QVariant until
    // then.
    return player.d->core ? player.d->core->get(name) : QVariant();
}

void MediaPlayerEngineAccess::setExtraAudioFilter(MediaPlayer &player, const QString &filter)
{
    // Stored before applyAudioFilter runs, because that call builds the filter chain from this
    // field.
    player.d->extraAudioFilter = filter;
    player.applyAudioFilter();
}

void MediaPlayerEngineAccess::setEngineOption(MediaPlayer &player, const char *name, const QString &value)
{
    // Appended, not replaced: a name given twice appears twice in the list.
    player.d->engineOptions.append({QByteArray(name), value});
}

void MediaPlayerEngineAccess::setVideoSurfaceKind(MediaPlayer &player, VideoSurfaceKind kind)
{
    player.d->forcedSurfaceKind = kind;
}

VideoSurfaceKind MediaPlayerEngineAccess::videoSurfaceKind(const MediaPlayer &player)
{
    // A kind forced through setVideoSurfaceKind still reads as None here until the engine exists.
    return player.d->core ? player.d->surfaceKind : VideoSurfaceKind::None;
}

QWidget *MediaPlayerEngineAccess::videoWidget(const MediaPlayer &player)
{
    // The surface is only made with the engine, so this is nullptr before the first media.
    return player.d->surface ? player.d->surface->widget() : nullptr;
}

bool MediaPlayerEngineAccess::hasEngine(const MediaPlayer &player)
{
    return player.d->core != nullptr;
}

QString MediaPlayerEngineAccess::lastOsdMessage(const MediaPlayer &player)
{
    return player.d->lastOsdMessage;
}
