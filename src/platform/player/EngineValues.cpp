#include "EngineValues.h"
#include "MpvCore.h"

#include <cstring>

namespace {

struct Observation {
    Observed id;
    const char *name;
    mpv_format format;
};

constexpr Observation kObserved[] = {
    {Observed::EofReached, "eof-reached", MPV_FORMAT_FLAG},
    {Observed::PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
    {Observed::Duration, "duration", MPV_FORMAT_DOUBLE},
    {Observed::TimePos, "time-pos", MPV_FORMAT_DOUBLE},
    {Observed::FileSize, "file-size", MPV_FORMAT_INT64},
    {Observed::StreamPos, "stream-pos", MPV_FORMAT_INT64},
    {Observed::BufferingState, "cache-buffering-state", MPV_FORMAT_INT64},
    {Observed::CacheState, "demuxer-cache-state", MPV_FORMAT_NODE},
    {Observed::ReadAheadSecs, "demuxer-readahead-secs", MPV_FORMAT_DOUBLE},
    {Observed::Vid, "vid", MPV_FORMAT_STRING},
    {Observed::Seekable, "seekable", MPV_FORMAT_FLAG},
    {Observed::TrackList, "track-list", MPV_FORMAT_NODE},
    {Observed::Aid, "aid", MPV_FORMAT_STRING},
    {Observed::Sid, "sid", MPV_FORMAT_STRING},
    {Observed::SecondarySid, "secondary-sid", MPV_FORMAT_STRING},
    {Observed::ChapterList, "chapter-list", MPV_FORMAT_NODE},
    {Observed::Chapter, "chapter", MPV_FORMAT_INT64},
};

// An unavailable property arrives as MPV_FORMAT_NONE whatever was asked for.
template <typename T> T valueOr(const mpv_event_property *p, mpv_format format, T fallback)
{
    return p->format == format && p->data ? *static_cast<const T *>(p->data) : fallback;
}

QString stringValue(const mpv_event_property *p)
{
    return p->format == MPV_FORMAT_STRING && p->data ? QString::fromUtf8(*static_cast<const char *const *>(p->data))
                                                     : QString();
}

const mpv_node *mapEntry(const mpv_node *map, const char *key)
{
    if (map->format != MPV_FORMAT_NODE_MAP || !map->u.list)
        return nullptr;
    for (int i = 0; i < map->u.list->num; ++i) {
        if (std::strcmp(map->u.list->keys[i], key) == 0)
            return &map->u.list->values[i];
    }
    return nullptr;
}

double nodeDouble(const mpv_node *node, double fallback)
{
    if (!node)
        return fallback;
    if (node->format == MPV_FORMAT_DOUBLE)
        return node->u.double_;
    if (node->format == MPV_FORMAT_INT64)
        return double(node->u.int64);
    return fallback;
}

} // namespace

void EngineValues::observeAll(MpvCore &core)
{
    for (const Observation &o : kObserved)
        core.observe(quint64(o.id), o.name, o.format);
}

Observed EngineValues::take(const mpv_event *event)
{
    if (event->event_id != MPV_EVENT_PROPERTY_CHANGE || !event->data)
        return Observed::None;
    if (event->reply_userdata > quint64(Observed::Chapter))
        return Observed::None;
    const auto *p = static_cast<const mpv_event_property *>(event->data);
    const auto id = Observed(event->reply_userdata);
    switch (id) {
    case Observed::None:
        break;
    case Observed::EofReached:
        eofReached = valueOr<int>(p, MPV_FORMAT_FLAG, 0) != 0;
        break;
    case Observed::PausedForCache:
        pausedForCache = valueOr<int>(p, MPV_FORMAT_FLAG, 0) != 0;
        break;
    case Observed::Duration:
        duration = valueOr<double>(p, MPV_FORMAT_DOUBLE, -1);
        break;
    case Observed::TimePos:
        timePos = valueOr<double>(p, MPV_FORMAT_DOUBLE, -1);
        break;
    case Observed::FileSize:
        fileSize = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1);
        break;
    case Observed::StreamPos:
        streamPos = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1);
        break;
    case Observed::BufferingState:
        bufferingState = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1);
        break;
    case Observed::CacheState: {
        const mpv_node *state = p->format == MPV_FORMAT_NODE ? static_cast<const mpv_node *>(p->data) : nullptr;
        const mpv_node *eof = state ? mapEntry(state, "eof") : nullptr;
        cacheEof = eof && eof->format == MPV_FORMAT_FLAG && eof->u.flag;
        cacheEnd = state ? nodeDouble(mapEntry(state, "cache-end"), -1) : -1;
        cacheDuration = state ? nodeDouble(mapEntry(state, "cache-duration"), 0) : 0;
        break;
    }
    case Observed::ReadAheadSecs:
        readAheadSecs = valueOr<double>(p, MPV_FORMAT_DOUBLE, 1);
        break;
    case Observed::Vid:
        vid = stringValue(p);
        break;
    case Observed::Aid:
        aid = stringValue(p);
        break;
    case Observed::Sid:
        sid = stringValue(p);
        break;
    case Observed::SecondarySid:
        secondarySid = stringValue(p);
        break;
    case Observed::TrackList:
        tracks = p->format == MPV_FORMAT_NODE && p->data
            ? MediaTracks::fromEngine(MpvCore::nodeToVariant(static_cast<const mpv_node *>(p->data)))
            : QList<MediaTrack>();
        break;
    case Observed::Seekable:
        seekable = valueOr<int>(p, MPV_FORMAT_FLAG, 0) != 0;
        break;
    case Observed::ChapterList: {
        chapters.clear();
        const mpv_node *list = p->format == MPV_FORMAT_NODE ? static_cast<const mpv_node *>(p->data) : nullptr;
        if (list && list->format == MPV_FORMAT_NODE_ARRAY && list->u.list) {
            for (int i = 0; i < list->u.list->num; ++i) {
                const mpv_node *entry = &list->u.list->values[i];
                const mpv_node *title = mapEntry(entry, "title");
                QString name
                    = title && title->format == MPV_FORMAT_STRING ? QString::fromUtf8(title->u.string) : QString();
                // The engine's stand-in for a chapter without a name.
                if (name == QLatin1String("(unnamed)"))
                    name.clear();
                chapters.append({name, nodeDouble(mapEntry(entry, "time"), 0)});
            }
        }
        break;
    }
    case Observed::Chapter:
        chapter = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1);
        break;
    }
    return id;
}
