// The tracks of the media open, as the engine lists them, and the choice
// between Chinese subtitle tracks of the two scripts.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

struct MediaTrack {
    enum class Kind { Video, Audio, Subtitle, Other };
    Kind kind = Kind::Other;
    int id = 0;       // the engine's number, counted per kind from 1
    QString title;    // as tagged in the file; the file name of an external one
    QString language; // the tag as written ("chi", "en", "zh-TW"), empty when untagged
    QString codec;    // the engine's codec name ("aac", "subrip")
    int channelCount = 0;
    QString channels; // the channel layout ("stereo", "5.1(side)"), audio only
    bool isDefault = false;
    bool external = false; // loaded from a file of its own
    bool selected = false;
};

enum class ChineseScript { Unknown, Simplified, Traditional };

namespace MediaTracks {

// The engine's "track-list" (a list of maps); entries it cannot read are left out.
QList<MediaTrack> fromEngine(const QVariant &trackList);

// The script a subtitle track's title names: 简/簡/chs/sc/GB... for
// Simplified, 繁/cht/tc/BIG5... for Traditional; Unknown when it names
// neither or both (a bilingual "简繁" track).
ChineseScript scriptOfTitle(const QString &title);

// The subtitle track to show instead of the one chosen (its id): a
// Simplified track of the same language when the chosen one is Traditional;
// 0 to keep the choice.
int preferSimplified(const QList<MediaTrack> &tracks, int chosenSubtitle);

// The track of the kind with the id, nullptr when there is none.
const MediaTrack *find(const QList<MediaTrack> &tracks, MediaTrack::Kind kind, int id);

} // namespace MediaTracks
