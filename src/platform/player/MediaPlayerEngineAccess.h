// Reaches inside a MediaPlayer for tests and benchmarks only: reads engine
// properties, adds an audio filter after the balance filter (a meter), and
// picks the video surface kind before the engine is made. The program
// itself never includes this header.
#pragma once

#include "MediaPlayer.h"
#include "VideoSurface.h"

#include <QVariant>

class MediaPlayerEngineAccess {
public:
    // The engine property as a QVariant (maps and lists as QVariantMap /
    // QVariantList); invalid while no engine exists or when unavailable.
    static QVariant property(const MediaPlayer &player, const char *name);
    // An engine audio filter ("@meter:lavfi=[astats=metadata=1:reset=1]")
    // kept after the balance filter.
    static void setExtraAudioFilter(MediaPlayer &player, const QString &filter);
    // An engine option set when the engine is made ("ao" = "pcm"); effective
    // only before that.
    static void setEngineOption(MediaPlayer &player, const char *name, const QString &value);
    // Effective only before the engine is made (the first media given).
    static void setVideoSurfaceKind(MediaPlayer &player, VideoSurfaceKind kind);
    // The kind in use; None until the engine is made.
    static VideoSurfaceKind videoSurfaceKind(const MediaPlayer &player);
    // The video surface widget, nullptr when there is none.
    static QWidget *videoWidget(const MediaPlayer &player);
    // The text of the last on-screen message asked for, empty before any.
    static QString lastOsdMessage(const MediaPlayer &player);
    // Whether the engine exists yet.
    static bool hasEngine(const MediaPlayer &player);
};
