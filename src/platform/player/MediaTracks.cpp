/*
 * Turns the engine's track list into MediaTrack values and, for Chinese subtitles, prefers a
 * Simplified track over a chosen Traditional one. fromEngine reads each entry of the list.
 * preferSimplified uses find to get the chosen track, scriptOfTitle to read each title's script,
 * and languageKey to match tracks of one language. Between calls, nothing is shared but constant
 * tables local to the functions.
 */
#include "MediaTracks.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace {

// Only these exact, case-sensitive strings are recognised; anything else, including an empty type,
// becomes Other.
MediaTrack::Kind kindOf(const QString &type)
{
    if (type == QLatin1String("video"))
        return MediaTrack::Kind::Video;
    if (type == QLatin1String("audio"))
        return MediaTrack::Kind::Audio;
    if (type == QLatin1String("sub"))
        return MediaTrack::Kind::Subtitle;
    return MediaTrack::Kind::Other;
}

// "chi", "zho", "zh", "zh-CN" tag the same language, and so do the "chs" and
// "cht" of subtitle file names ("film.chs.srt").
QString languageKey(const QString &tag)
{
    // Keeps the part before the first '-' or '_', lowercased: "zh-CN" gives "zh", which becomes
    // "chi"; "en_US" gives "en". An empty tag gives an empty key, so untagged tracks all match one
    // another.
    const QString base = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    static const QStringList chinese{QStringLiteral("zho"), QStringLiteral("zh"), QStringLiteral("chs"),
        QStringLiteral("cht"), QStringLiteral("sc"), QStringLiteral("tc")};
    if (chinese.contains(base))
        return QStringLiteral("chi");
    return base;
}

} // namespace

namespace MediaTracks {

QList<MediaTrack> fromEngine(const QVariant &trackList)
{
    QList<MediaTrack> tracks;
    const QVariantList list = trackList.toList();
    for (const QVariant &entry : list) {
        const QVariantMap m = entry.toMap();
        bool ok = false;
        MediaTrack t;
        // An entry whose id is missing or not an integer is skipped. Missing fields further on
        // fall back to empty, 0 or false.
        t.id = m.value(QStringLiteral("id")).toInt(&ok);
        if (!ok)
            continue;
        t.kind = kindOf(m.value(QStringLiteral("type")).toString());
        t.title = m.value(QStringLiteral("title")).toString();
        t.language = m.value(QStringLiteral("lang")).toString();
        t.codec = m.value(QStringLiteral("codec")).toString();
        t.channelCount = m.value(QStringLiteral("demux-channel-count")).toInt();
        t.channels = m.value(QStringLiteral("demux-channels")).toString();
        t.isDefault = m.value(QStringLiteral("default")).toBool();
        t.external = m.value(QStringLiteral("external")).toBool();
        t.selected = m.value(QStringLiteral("selected")).toBool();
        tracks.append(t);
    }
    return tracks;
}

ChineseScript scriptOfTitle(const QString &title)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z0-9]+"));
    static const QStringList simplifiedWords{QStringLiteral("chs"), QStringLiteral("sc"), QStringLiteral("gb"),
        QStringLiteral("gbk"), QStringLiteral("gb2312"), QStringLiteral("gb18030"), QStringLiteral("hans"),
        QStringLiteral("simplified")};
    static const QStringList traditionalWords{QStringLiteral("cht"), QStringLiteral("tc"), QStringLiteral("big5"),
        QStringLiteral("hant"), QStringLiteral("traditional")};
    // 簡 is how Traditional script writes "Simplified".
    bool simplified = title.contains(QChar(0x7B80)) || title.contains(QChar(0x7C21));
    bool traditional = title.contains(QChar(0x7E41));
    // Words are runs of ASCII letters and digits, compared lowercased: "film.chs.srt" yields film,
    // chs and srt, so it reads as Simplified.
    for (auto it = words.globalMatch(title); it.hasNext();) {
        const QString word = it.next().captured().toLower();
        simplified = simplified || simplifiedWords.contains(word);
        traditional = traditional || traditionalWords.contains(word);
    }
    // A title that names both scripts, or neither, tells nothing.
    if (simplified == traditional)
        return ChineseScript::Unknown;
    return simplified ? ChineseScript::Simplified : ChineseScript::Traditional;
}

int preferSimplified(const QList<MediaTrack> &tracks, int chosenSubtitle)
{
    const MediaTrack *chosen = find(tracks, MediaTrack::Kind::Subtitle, chosenSubtitle);
    // Returns 0 unless the chosen track exists and its title reads as Traditional; an Unknown
    // title keeps the choice.
    if (!chosen || scriptOfTitle(chosen->title) != ChineseScript::Traditional)
        return 0;
    const QString language = languageKey(chosen->language);
    // The first match in list order wins. The chosen track never matches itself, since its title
    // reads as Traditional.
    for (const MediaTrack &t : tracks) {
        if (t.kind == MediaTrack::Kind::Subtitle && languageKey(t.language) == language
            && scriptOfTitle(t.title) == ChineseScript::Simplified)
            return t.id;
    }
    return 0;
}

const MediaTrack *find(const QList<MediaTrack> &tracks, MediaTrack::Kind kind, int id)
{
    for (const MediaTrack &t : tracks) {
        // The pointer points into the list, so it holds only while that list lives unchanged.
        if (t.kind == kind && t.id == id)
            return &t;
    }
    return nullptr;
}

} // namespace MediaTracks
