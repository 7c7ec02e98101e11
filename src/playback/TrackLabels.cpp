/*
 * Turns a MediaTrack's raw fields into the words a menu shows. LanguageName maps tags through a
 * table built once, and TrackName combines title and language. CodecName and ChannelsName format
 * the technical parts, and TrackMenuLabel joins them all with the default and external marks.
 * DelayText formats the subtitle delay on its own. The functions keep no state beyond the two
 * lookup tables.
 */
#include "playback/TrackLabels.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

// ISO 639-2 (both forms) and 639-1 codes of the languages films come in.
const QHash<QString, QString> &languageNames()
{
    // Built on the first call; keys are lowercase, to match LanguageName's lowering of the tag.
    static const QHash<QString, QString> names = [] {
        const std::pair<const char *, const char *> table[] = {
            {"chi", "中文"},
            {"zho", "中文"},
            {"zh", "中文"},
            {"chs", "中文"},
            {"cht", "中文"},
            {"cmn", "普通话"},
            {"yue", "粤语"},
            {"nan", "闽南语"},
            {"wuu", "吴语"},
            {"eng", "英语"},
            {"en", "英语"},
            {"jpn", "日语"},
            {"ja", "日语"},
            {"kor", "韩语"},
            {"ko", "韩语"},
            {"fre", "法语"},
            {"fra", "法语"},
            {"fr", "法语"},
            {"ger", "德语"},
            {"deu", "德语"},
            {"de", "德语"},
            {"spa", "西班牙语"},
            {"es", "西班牙语"},
            {"rus", "俄语"},
            {"ru", "俄语"},
            {"ita", "意大利语"},
            {"it", "意大利语"},
            {"por", "葡萄牙语"},
            {"pt", "葡萄牙语"},
            {"tha", "泰语"},
            {"th", "泰语"},
            {"vie", "越南语"},
            {"vi", "越南语"},
            {"ara", "阿拉伯语"},
            {"ar", "阿拉伯语"},
            {"hin", "印地语"},
            {"hi", "印地语"},
            {"ind", "印尼语"},
            {"id", "印尼语"},
            {"may", "马来语"},
            {"msa", "马来语"},
            {"ms", "马来语"},
            {"dut", "荷兰语"},
            {"nld", "荷兰语"},
            {"nl", "荷兰语"},
            {"swe", "瑞典语"},
            {"sv", "瑞典语"},
            {"pol", "波兰语"},
            {"pl", "波兰语"},
            {"tur", "土耳其语"},
            {"tr", "土耳其语"},
            {"ukr", "乌克兰语"},
            {"uk", "乌克兰语"},
            {"gre", "希腊语"},
            {"ell", "希腊语"},
            {"el", "希腊语"},
            {"heb", "希伯来语"},
            {"he", "希伯来语"},
            {"per", "波斯语"},
            {"fas", "波斯语"},
            {"fa", "波斯语"},
            {"tib", "藏语"},
            {"bod", "藏语"},
            {"bo", "藏语"},
            {"mon", "蒙古语"},
            {"mn", "蒙古语"},
            {"uig", "维吾尔语"},
            {"ug", "维吾尔语"},
            {"lat", "拉丁语"},
            {"la", "拉丁语"},
        };
        QHash<QString, QString> h;
        for (const auto &[code, name] : table)
            h.insert(QString::fromLatin1(code), QString::fromUtf8(name));
        return h;
    }();
    return names;
}

} // namespace

QString LanguageName(const QString &tag)
{
    const QString code = tag.trimmed().toLower();
    // "und", "mis" and "zxx" carry no language, so they read as untagged.
    if (code.isEmpty() || code == QLatin1String("und") || code == QLatin1String("mis") || code == QLatin1String("zxx"))
        return {};
    if (const auto it = languageNames().constFind(code); it != languageNames().constEnd())
        return *it;
    // "zh-TW", "en_US": the language before the region.
    const QString base = code.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    // E.g. "zh-TW" lowers to "zh-tw", misses the table, and its base "zh" gives 中文. A tag matching
    // neither, such as "qaa", comes back trimmed in its own case.
    return languageNames().value(base, tag.trimmed());
}

QString TrackName(const MediaTrack &track)
{
    const QString title = track.title.trimmed();
    const QString language = LanguageName(track.language);
    // With neither title nor language, the kind and id name the track; any kind other than
    // Subtitle reads as 音轨.
    if (title.isEmpty() && language.isEmpty()) {
        const QString kind = track.kind == MediaTrack::Kind::Subtitle ? QStringLiteral("字幕") : QStringLiteral("音轨");
        return QStringLiteral("%1 %2").arg(kind).arg(track.id);
    }
    // A title equal to the language name is not repeated. Title 国语 with tag chi gives "国语 (中文)";
    // title 中文 with chi gives "中文".
    if (title.isEmpty() || title == language)
        return language.isEmpty() ? title : language;
    return language.isEmpty() ? title : QStringLiteral("%1 (%2)").arg(title, language);
}

QString CodecName(const QString &codec)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("aac"), QStringLiteral("AAC")},
        {QStringLiteral("ac3"), QStringLiteral("AC3")},
        {QStringLiteral("eac3"), QStringLiteral("E-AC3")},
        {QStringLiteral("dts"), QStringLiteral("DTS")},
        {QStringLiteral("truehd"), QStringLiteral("TrueHD")},
        {QStringLiteral("mp3"), QStringLiteral("MP3")},
        {QStringLiteral("mp2"), QStringLiteral("MP2")},
        {QStringLiteral("flac"), QStringLiteral("FLAC")},
        {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("vorbis"), QStringLiteral("Vorbis")},
        {QStringLiteral("alac"), QStringLiteral("ALAC")},
        {QStringLiteral("subrip"), QStringLiteral("SRT")},
        {QStringLiteral("srt"), QStringLiteral("SRT")},
        {QStringLiteral("ass"), QStringLiteral("ASS")},
        {QStringLiteral("ssa"), QStringLiteral("SSA")},
        {QStringLiteral("webvtt"), QStringLiteral("WebVTT")},
        {QStringLiteral("mov_text"), QStringLiteral("TX3G")},
        {QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("PGS")},
        {QStringLiteral("dvd_subtitle"), QStringLiteral("VobSub")},
        {QStringLiteral("dvb_subtitle"), QStringLiteral("DVB")},
        {QStringLiteral("microdvd"), QStringLiteral("MicroDVD")},
    };
    // Every pcm_ variant reads as PCM. The lookup is case-sensitive, and unlisted codecs are
    // upper-cased, e.g. "hevc" becomes "HEVC".
    if (codec.startsWith(QLatin1String("pcm_")))
        return QStringLiteral("PCM");
    return names.value(codec, codec.toUpper());
}

QString ChannelsName(const MediaTrack &track)
{
    // A layout the file does not name ("unknown2") counts by its channels.
    QString layout = track.channels.section(QLatin1Char('('), 0, 0);
    if (layout.startsWith(QLatin1String("unknown")))
        layout.clear();
    const int count = track.channelCount;
    if (layout == QLatin1String("mono") || (layout.isEmpty() && count == 1))
        return QStringLiteral("单声道");
    if (layout == QLatin1String("stereo") || (layout.isEmpty() && count == 2))
        return QStringLiteral("立体声");
    // A dotted layout such as "5.1(side)", cut at '(' to "5.1", gives "5.1 声道". Other named
    // layouts fall back to the count, and the result is empty when the count is 0 or less.
    if (layout.contains(QLatin1Char('.')))
        return QStringLiteral("%1 声道").arg(layout);
    return count > 0 ? QStringLiteral("%1 声道").arg(count) : QString();
}

QString TrackMenuLabel(const MediaTrack &track)
{
    QStringList parts{TrackName(track)};
    QStringList format;
    if (!track.codec.isEmpty())
        format << CodecName(track.codec);
    // Channels are listed only for audio tracks; subtitle labels carry the codec alone.
    if (track.kind == MediaTrack::Kind::Audio) {
        const QString channels = ChannelsName(track);
        if (!channels.isEmpty())
            format << channels;
    }
    if (!format.isEmpty())
        parts << format.join(QLatin1Char(' '));
    if (track.isDefault)
        parts << QStringLiteral("[默认]");
    if (track.external)
        parts << QStringLiteral("[外挂]");
    // Parts are separated by two spaces; codec and channels inside the format part are separated
    // by one.
    return parts.join(QStringLiteral("  "));
}

QString DelayText(double seconds)
{
    // Rounds to tenths before choosing the sign. So −0.04 becomes −0.0, which is neither above nor
    // below zero and prints "0.0 秒"; 1.26 gives "+1.3 秒".
    const double tenths = std::round(seconds * 10);
    const QString number = QString::number(std::abs(tenths) / 10, 'f', 1);
    if (tenths > 0)
        return QStringLiteral("+%1 秒").arg(number);
    if (tenths < 0)
        return QStringLiteral("\u2212%1 秒").arg(number);
    return QStringLiteral("%1 秒").arg(number);
}
