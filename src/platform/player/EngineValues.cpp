/*
 * Keeps the player's copies of observed engine properties and turns each property-change event
 * into an update of those copies and, for some properties, a state machine event. One table,
 * kObserved, describes each property: its observer id, name, format, a store function that writes
 * the matching EngineValues member, and optionally the event kind with a fill function that copies
 * the kept value into the event. observeAll registers every row with the core under its Observed
 * id; take matches an incoming change by that id, stores the value and calls raised, which builds
 * the event from the values as now kept.
 */
#include "EngineValues.h"
#include "MpvCore.h"

#include <algorithm>
#include <cstring>

namespace {

using Kind = EngineEvent::Kind;

// Seconds from which media is more than a blink: reaching its end with
// nothing decoded means it could not be read.
constexpr double kLengthOfItsOwn = 0.5;

// An unavailable property arrives as MPV_FORMAT_NONE whatever was asked for.
template <typename T> T valueOr(const mpv_event_property *p, mpv_format format, T fallback)
{
    // The fallback also covers a null data pointer; T must be the C type of the format asked for
    // (int for MPV_FORMAT_FLAG, int64_t for INT64, double for DOUBLE), or the cast reads the wrong
    // width.
    return p->format == format && p->data ? *static_cast<const T *>(p->data) : fallback;
}

// Linear search by key; a node that is not a map, or has no list, gives null, and with duplicate
// keys the first one wins.
const mpv_node *mapEntry(const mpv_node *map, const char *key)
{
    if (map->format != MPV_FORMAT_NODE_MAP || !map->u.list)
        return nullptr;
    // keys and values are parallel arrays of num entries.
    for (int i = 0; i < map->u.list->num; ++i) {
        if (std::strcmp(map->u.list->keys[i], key) == 0)
            return &map->u.list->values[i];
    }
    return nullptr;
}

// Integers count too, so an INT64 node of 42 gives 42.0; a missing node or any other format
// (string, flag, map) gives the fallback.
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

// An unavailable track id arrives as MPV_FORMAT_NONE and becomes an empty string, not "no".
QString stringValue(const mpv_event_property *p)
{
    return p->format == MPV_FORMAT_STRING && p->data ? QString::fromUtf8(*static_cast<const char *const *>(p->data))
                                                     : QString();
}

void takeChapters(EngineValues &v, const mpv_event_property *p)
{
    // Cleared first, so an unavailable or malformed list leaves no chapters of the previous media
    // behind.
    v.chapters.clear();
    const mpv_node *list = p->format == MPV_FORMAT_NODE ? static_cast<const mpv_node *>(p->data) : nullptr;
    if (!list || list->format != MPV_FORMAT_NODE_ARRAY || !list->u.list)
        return;
    for (int i = 0; i < list->u.list->num; ++i) {
        const mpv_node *entry = &list->u.list->values[i];
        const mpv_node *title = mapEntry(entry, "title");
        // A missing or non-string title gives an empty name.
        QString name = title && title->format == MPV_FORMAT_STRING ? QString::fromUtf8(title->u.string) : QString();
        // The engine's stand-in for a chapter without a name.
        if (name == QLatin1String("(unnamed)"))
            name.clear();
        // A missing start time counts as 0.
        v.chapters.append({name, nodeDouble(mapEntry(entry, "time"), 0)});
    }
}

void takeCacheState(EngineValues &v, const mpv_event_property *p)
{
    // When the whole state is unavailable, every member falls back to its default: eof false, end
    // -1, read-ahead 0.
    const mpv_node *state = p->format == MPV_FORMAT_NODE ? static_cast<const mpv_node *>(p->data) : nullptr;
    const mpv_node *eof = state ? mapEntry(state, "eof") : nullptr;
    // True only for a flag entry that is present and nonzero.
    v.cacheEof = eof && eof->format == MPV_FORMAT_FLAG && eof->u.flag;
    v.cacheEnd = state ? nodeDouble(mapEntry(state, "cache-end"), -1) : -1;
    v.cacheDuration = state ? nodeDouble(mapEntry(state, "cache-duration"), 0) : 0;
}

// One observed property: how the engine reports it, where its value is kept
// and the event its change raises (the event carries the value kept).
struct Observation {
    // Also the reply_userdata the change event comes back with.
    Observed id;
    const char *name;
    mpv_format format;
    void (*store)(EngineValues &, const mpv_event_property *);
    // Empty for values that are only kept; no event is raised for them.
    std::optional<Kind> raises;
    // Null leaves the event carrying its kind alone.
    void (*fill)(const EngineValues &, EngineEvent &) = nullptr;
};

// The order is the order of the change events within one batch of the
// engine: what was decoded comes before the end it is judged with.
const Observation kObserved[] = {
    {Observed::AudioParams, "audio-params", MPV_FORMAT_NODE,
        [](EngineValues &v, const mpv_event_property *p) { v.audioOut |= p->format == MPV_FORMAT_NODE; }, {}},
    {Observed::VideoParams, "video-params", MPV_FORMAT_NODE,
        [](EngineValues &v, const mpv_event_property *p) { v.videoOut |= p->format == MPV_FORMAT_NODE; }, {}},
    {Observed::EofReached, "eof-reached", MPV_FORMAT_FLAG,
        [](EngineValues &v, const mpv_event_property *p) { v.eofReached = valueOr<int>(p, MPV_FORMAT_FLAG, 0) != 0; },
        Kind::EofReached,
        [](const EngineValues &v, EngineEvent &e) {
            // For example duration 120, furthest -1 and neither output set gives nothingPlayed
            // true; a duration of 0.3 s, or any decoded audio, gives false.
            e.flag = v.eofReached;
            // Media with a length of its own whose position never moved and
            // of which nothing was decoded could not be read (media of 0 s
            // has nothing to show). An output faster than the clock (a file)
            // may reach the end before any position is reported: what was
            // decoded tells it played.
            e.nothingPlayed = v.duration > kLengthOfItsOwn && v.furthest <= 0 && !v.audioOut && !v.videoOut;
        }},
    {Observed::PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG,
        [](EngineValues &v, const mpv_event_property *p) {
            // Unavailable counts as not paused.
            v.pausedForCache = valueOr<int>(p, MPV_FORMAT_FLAG, 0) != 0;
        },
        Kind::PausedForCache, [](const EngineValues &v, EngineEvent &e) { e.flag = v.pausedForCache; }},
    {Observed::Duration, "duration", MPV_FORMAT_DOUBLE,
        [](EngineValues &v, const mpv_event_property *p) { v.duration = valueOr<double>(p, MPV_FORMAT_DOUBLE, -1); },
        Kind::Duration, [](const EngineValues &v, EngineEvent &e) { e.number = v.duration; }},
    {Observed::TimePos, "time-pos", MPV_FORMAT_DOUBLE,
        [](EngineValues &v, const mpv_event_property *p) {
            // An unavailable position stores -1, but max keeps furthest where it was: positions
            // 10, 4, then -1 leave furthest at 10 until entryStarts resets it.
            v.timePos = valueOr<double>(p, MPV_FORMAT_DOUBLE, -1);
            v.furthest = std::max(v.furthest, v.timePos);
        },
        Kind::TimePos, [](const EngineValues &v, EngineEvent &e) { e.number = v.timePos; }},
    {Observed::FileSize, "file-size", MPV_FORMAT_INT64,
        [](EngineValues &v, const mpv_event_property *p) { v.fileSize = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1); },
        Kind::FileSize, [](const EngineValues &v, EngineEvent &e) { e.integer = v.fileSize; }},
    {Observed::StreamPos, "stream-pos", MPV_FORMAT_INT64,
        [](EngineValues &v, const mpv_event_property *p) { v.streamPos = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1); },
        Kind::StreamPos, [](const EngineValues &v, EngineEvent &e) { e.integer = v.streamPos; }},
    {Observed::BufferingState, "cache-buffering-state", MPV_FORMAT_INT64,
        [](EngineValues &v, const mpv_event_property *p) {
            // Unavailable gives -1, as the member's default.
            v.bufferingState = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1);
        },
        {}},
    {Observed::CacheState, "demuxer-cache-state", MPV_FORMAT_NODE, takeCacheState, {}},
    {Observed::ReadAheadSecs, "demuxer-readahead-secs", MPV_FORMAT_DOUBLE,
        [](EngineValues &v, const mpv_event_property *p) {
            // Falls back to 1 second, the member's own default, when unavailable.
            v.readAheadSecs = valueOr<double>(p, MPV_FORMAT_DOUBLE, 1);
        },
        {}},
    {Observed::Vid, "vid", MPV_FORMAT_STRING,
        [](EngineValues &v, const mpv_event_property *p) { v.vid = stringValue(p); }, {}},
    {Observed::Seekable, "seekable", MPV_FORMAT_FLAG,
        [](EngineValues &v, const mpv_event_property *p) { v.seekable = valueOr<int>(p, MPV_FORMAT_FLAG, 0) != 0; },
        {}},
    {Observed::TrackList, "track-list", MPV_FORMAT_NODE,
        [](EngineValues &v, const mpv_event_property *p) {
            // An unavailable or empty node leaves no tracks, so the list of the previous media is
            // dropped.
            v.tracks = p->format == MPV_FORMAT_NODE && p->data
                ? MediaTracks::fromEngine(MpvCore::nodeToVariant(static_cast<const mpv_node *>(p->data)))
                : QList<MediaTrack>();
        },
        {}},
    {Observed::Aid, "aid", MPV_FORMAT_STRING,
        [](EngineValues &v, const mpv_event_property *p) { v.aid = stringValue(p); }, {}},
    {Observed::Sid, "sid", MPV_FORMAT_STRING,
        [](EngineValues &v, const mpv_event_property *p) { v.sid = stringValue(p); }, {}},
    {Observed::SecondarySid, "secondary-sid", MPV_FORMAT_STRING,
        [](EngineValues &v, const mpv_event_property *p) { v.secondarySid = stringValue(p); }, {}},
    {Observed::ChapterList, "chapter-list", MPV_FORMAT_NODE, takeChapters, {}},
    {Observed::Chapter, "chapter", MPV_FORMAT_INT64,
        [](EngineValues &v, const mpv_event_property *p) { v.chapter = valueOr<int64_t>(p, MPV_FORMAT_INT64, -1); },
        {}},
};

// Linear search over the table; Observed::None (0) has no row, so it and any unknown id give null.
const Observation *find(quint64 id)
{
    for (const Observation &o : kObserved)
        if (quint64(o.id) == id)
            return &o;
    return nullptr;
}

} // namespace

void EngineValues::observeAll(MpvCore &core)
{
    // Each property is observed under its Observed value, which take later matches against
    // reply_userdata.
    for (const Observation &o : kObserved)
        core.observe(quint64(o.id), o.name, o.format);
}

std::optional<EngineEvent> EngineValues::take(const mpv_event *event, Observed &which)
{
    // Reset first, so a caller sees None for any event that is not a known property change.
    which = Observed::None;
    if (event->event_id != MPV_EVENT_PROPERTY_CHANGE || !event->data)
        return std::nullopt;
    const Observation *o = find(event->reply_userdata);
    if (!o)
        return std::nullopt;
    which = o->id;
    // Stored before raised is asked, so the event carries the new value rather than the previous
    // one.
    o->store(*this, static_cast<const mpv_event_property *>(event->data));
    return raised(which);
}

// Needs no change event: it builds the event from the values already kept, for any row that raises
// one.
std::optional<EngineEvent> EngineValues::raised(Observed which) const
{
    const Observation *o = find(quint64(which));
    // Kept-only properties such as Vid or TrackList, and unknown ids, give no event.
    if (!o || !o->raises)
        return std::nullopt;
    EngineEvent e;
    e.kind = *o->raises;
    if (o->fill)
        o->fill(*this, e);
    return e;
}
