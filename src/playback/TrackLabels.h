// How tracks and the subtitle delay read to the user: the title first, the
// language by its Chinese name, codec and channels, marks for default and
// external tracks.
#pragma once

#include <QString>

#include "platform/player/MediaTracks.h"

// The language tag by name ("chi" → "中文", "yue" → "粤语"); the tag itself
// when unknown, empty for an untagged track ("und" included).
QString LanguageName(const QString &tag);

// The name of the track: "国语 (中文)", "中文", "音轨 2" / "字幕 3" when untagged.
QString TrackName(const MediaTrack &track);

// The name with codec, channels and marks, as a menu lists it:
// "国语 (中文)  AAC 立体声  [默认]".
QString TrackMenuLabel(const MediaTrack &track);

// The codec as people know it ("aac" → "AAC", "subrip" → "SRT").
QString CodecName(const QString &codec);

// The channels of an audio track ("立体声", "5.1 声道"); empty when unknown.
QString ChannelsName(const MediaTrack &track);

// Seconds with a sign and one decimal: "+0.5 秒", "−1.0 秒", "0.0 秒".
QString DelayText(double seconds);
