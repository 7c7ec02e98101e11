/*
 * Decides by file extension which names are media, lists a folder's media files in natural order,
 * and picks a file's episode siblings. IsMediaFileName filters the raw listing in
 * MediaFilesInFolder. EpisodeSiblings reuses that listing for the file's own folder and keeps the
 * names whose number-free shape (NumberlessShape plus lower-cased suffix) equals the file's. It
 * then makes sure the file itself is in the result.
 */
#include "library/MediaFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "library/NaturalOrder.h"

namespace {

// The extensions of the MIME types the desktop entry declares
// (data/org.veko.Player.desktop): keep the two alike.
const QSet<QString> &mediaExtensions()
{
    // Built once, on the first call. Lookups lower-case the extension first, so every entry here
    // must be lower-case.
    static const QSet<QString> extensions = {
        // video
        QStringLiteral("mp4"),
        QStringLiteral("m4v"),
        QStringLiteral("mpg"),
        QStringLiteral("mpeg"),
        QStringLiteral("mpe"),
        QStringLiteral("m2v"),
        QStringLiteral("vob"),
        QStringLiteral("ts"),
        QStringLiteral("m2ts"),
        QStringLiteral("mts"),
        QStringLiteral("mkv"),
        QStringLiteral("webm"),
        QStringLiteral("avi"),
        QStringLiteral("mov"),
        QStringLiteral("qt"),
        QStringLiteral("flv"),
        QStringLiteral("wmv"),
        QStringLiteral("asf"),
        QStringLiteral("ogv"),
        QStringLiteral("ogm"),
        QStringLiteral("3gp"),
        QStringLiteral("3gpp"),
        QStringLiteral("3g2"),
        QStringLiteral("dv"),
        QStringLiteral("nsv"),
        QStringLiteral("rv"),
        QStringLiteral("rm"),
        QStringLiteral("rmvb"),
        QStringLiteral("wmx"),
        // audio
        QStringLiteral("mp3"),
        QStringLiteral("mp2"),
        QStringLiteral("mpga"),
        QStringLiteral("m4a"),
        QStringLiteral("m4b"),
        QStringLiteral("aac"),
        QStringLiteral("adts"),
        QStringLiteral("ac3"),
        QStringLiteral("flac"),
        QStringLiteral("ogg"),
        QStringLiteral("oga"),
        QStringLiteral("opus"),
        QStringLiteral("wav"),
        QStringLiteral("aif"),
        QStringLiteral("aiff"),
        QStringLiteral("aifc"),
        QStringLiteral("wma"),
        QStringLiteral("mka"),
        QStringLiteral("weba"),
        QStringLiteral("ape"),
        QStringLiteral("wv"),
        QStringLiteral("mpc"),
        QStringLiteral("mp+"),
        QStringLiteral("amr"),
        QStringLiteral("mod"),
        QStringLiteral("xm"),
        QStringLiteral("it"),
        QStringLiteral("s3m"),
        QStringLiteral("ra"),
        QStringLiteral("ram"),
        // playlists and streams
        QStringLiteral("m3u"),
        QStringLiteral("m3u8"),
        QStringLiteral("pls"),
        QStringLiteral("xspf"),
    };
    return extensions;
}

} // namespace

bool IsMediaFileName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot <= 0 rejects names with no dot and names like ".mp4" that have nothing before the dot. A
    // '/' after the dot means the dot belongs to a folder, as in "a.b/c". Example: "Clip.MKV"
    // gives dot 4 and "mkv", which is in the set, so true.
    if (dot <= 0 || name.indexOf(u'/', dot) >= 0)
        return false;
    return mediaExtensions().contains(name.mid(dot + 1).toLower());
}

QStringList MediaFilesInFolder(const QString &folder)
{
    QDir dir(folder);
    // Lists files only, hidden ones included and unreadable ones left out. The listing stays
    // unsorted because the natural sort below decides the order.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::Readable, QDir::NoSort);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString &n) { return !IsMediaFileName(n); }), names.end());
    // Sorts the bare names before the folder is prepended, so the folder's own path never affects
    // the order.
    std::sort(names.begin(), names.end(), NaturalLess);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths << dir.absoluteFilePath(name);
    return paths;
}

QStringList EpisodeSiblings(const QString &path)
{
    const QFileInfo file(path);
    // The numbers of the name without its extension: "第1集.mp4" and
    // "第2集.mp4" are one series, "第1集.mp3" is not of it.
    const auto shapeOf
        = [](const QFileInfo &f) { return NumberlessShape(f.completeBaseName()) + u'.' + f.suffix().toLower(); };
    const QString shape = shapeOf(file);
    // Only names with a number in them: "a.mp4" and "b.mp4" are no series.
    const bool numbered = NumberlessShape(file.completeBaseName()) != file.completeBaseName();
    QStringList siblings;
    for (const QString &candidate : MediaFilesInFolder(file.absolutePath())) {
        const QFileInfo other(candidate);
        // The file itself always matches by name, even when it has no number.
        if (other.fileName() == file.fileName() || (numbered && shapeOf(other) == shape))
            siblings << candidate;
    }
    // The file itself even when its name is no media name.
    if (!siblings.contains(file.absoluteFilePath())) {
        // Appending at the end would break the order, so the list is sorted again by file name
        // alone.
        siblings << file.absoluteFilePath();
        std::sort(siblings.begin(), siblings.end(), [](const QString &a, const QString &b) {
            return NaturalLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
        });
    }
    return siblings;
}
