// The inside of a MediaPlayer, shared by the files that implement it
// (MediaPlayer.cpp, MediaPlayerFullScreen.cpp, MediaPlayerEngineAccess.cpp).
#pragma once

#include "EngineValues.h"
#include "MediaPlayer.h"
#include "MpvCore.h"
#include "PlayerFailure.h"
#include "PlayerStateMachine.h"
#include "VideoSurface.h"

#include <QPointer>
#include <optional>

struct MediaPlayer::Private {
    explicit Private(PlayerStateMachine::CommandSink sink) : states(std::move(sink)) { }

    // Settings; kept before the engine exists and applied when it is made.
    int volume = 50;
    int balance = 0;
    bool stretchToFit = true;
    QString extraAudioFilter;
    std::optional<VideoSurfaceKind> forcedSurfaceKind;

    std::unique_ptr<MpvCore> core;
    EngineValues engine; // as last reported; read without waiting on the engine
    bool coreFailed = false;
    VideoSurfaceKind surfaceKind = VideoSurfaceKind::None;
    VideoSurface *surface = nullptr;

    // The current media, its open and play states and what the engine is
    // told to do about them.
    PlayerStateMachine states;
    // The last failed open, and what the engine said during the load.
    PlayerFailure failure;
    int endError = 0; // the latest end of an entry with an error code
    QStringList engineMessages;

    bool fullScreen = false;
    QPointer<QWidget> fullScreenWindow;
    int eventDepth = 0; // inside an event of a widget of ours

    DriveCollectionFactory driveFactory;
};
