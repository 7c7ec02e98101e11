/*
 * Splits a drop between the player and the playlist. While a video track is open, subtitle files
 * go to the player, and the remaining paths are rejoined with CR LF for AddDroppedFiles.
 */
#include "playback/Subtitles.h"

#include <QFileInfo>
#include <QStringList>

#include "library/Playlist.h"
#include "shell/ProgramState.h"

bool IsSubtitleFile(const QString &path)
{
    static const QStringList kSuffixes{QStringLiteral("srt"), QStringLiteral("ass"), QStringLiteral("ssa"),
        QStringLiteral("vtt"), QStringLiteral("sub")};
    return kSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

void TakeDroppedFiles(const QString &dropped)
{
    if (!Main)
        return;
    MediaPlayer *player = Main->播放器;
    // Without video the drop passes unchanged, subtitle files included, to the playlist.
    if (!player->hasVideoTrack()) {
        AddDroppedFiles(dropped);
        return;
    }
    QStringList rest;
    for (const QString &path : dropped.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (IsSubtitleFile(path))
            player->addSubtitle(path);
        else
            rest << path;
    }
    // A drop of subtitles alone leaves the playlist as it is.
    if (!rest.isEmpty())
        AddDroppedFiles(rest.join(QStringLiteral("\r\n")));
}
