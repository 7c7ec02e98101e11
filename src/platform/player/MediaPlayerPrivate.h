// The inside of a MediaPlayer, shared by the files that implement it
// (MediaPlayer.cpp, MediaPlayerFullScreen.cpp, MediaPlayerTracks.cpp,
// MediaPlayerEngineAccess.cpp).
#pragma once

#include "EngineValues.h"
#include "MediaPlayer.h"
#include "MpvCore.h"
#include "PlayerFailure.h"
#include "PlayerStateMachine.h"
#include "VideoSurface.h"

#include <QHash>
#include <QPointer>
#include <optional>

struct MediaPlayer::Private {
    explicit Private(PlayerStateMachine::CommandSink sink) : states(std::move(sink)) { }

    // Settings; kept before the engine exists and applied when it is made.
    int volume = 50;
    int balance = 0;
    bool stretchToFit = true;
    QString extraAudioFilter;
    double aspect = 0;
    double speed = 1.0;
    Channel channel = Channel::Both;
    bool muted = false;
    double loopA = -1;
    double loopB = -1;
    QHash<quint64, QString> screenshots; // pending, by reply id
    quint64 nextScreenshot = 0;
    std::optional<VideoSurfaceKind> forcedSurfaceKind;
    QList<QPair<QByteArray, QString>> engineOptions; // given by tests

    std::unique_ptr<MpvCore> core;
    EngineValues engine; // as last reported; read without waiting on the engine
    bool coreFailed = false;
    int engineWait = 0; // a load waits for the library's background load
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

    // Of the media open: its subtitle delay (only the player sets it), and
    // whether the engine's subtitle choice still waits for review.
    double subtitleDelay = 0;
    bool subtitleChoicePending = false;
    // Track choices written but not yet reported back: reports the engine
    // made before it took them are not the choice.
    std::optional<QString> wantedAid;
    std::optional<QString> wantedSid;
    std::optional<QString> wantedSecondarySid;
    QString lastOsdMessage; // for tests: the engine cannot be asked what it shows
};
