// The process-wide values every routine reads and writes directly.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/player/MediaPlayer.h"
#include "ui/MainWindow.h"

// A player sub-object reference cell: storing a new reference releases the
// one held; resetting an empty cell does nothing.
template <typename T> using PlayerRef = std::shared_ptr<T>;

struct ProgramState {
    QString SettingsPath;
    QString SkinFolder;
    // Where skins are listed from, SkinFolder first (an installed program
    // also has the user's skin folder and the installed one).
    QStringList SkinFolders;
    PlayerRef<PlayerControlsObject> PlayerControls;
    PlayerRef<PlayerSettingsObject> PlayerSettings;
    PlayerRef<PlayerMediaObject> CurrentMedia;
    PlayerRef<PlayerNetworkObject> PlayerNetwork;
    PlayerRef<PlayerCdromCollectionObject> DiscDrives;
    PlayerRef<PlayerCdromObject> DiscDrive;
    qint32 PlaylistPanelShown = 0;
    qint32 DurationSeconds = 0;
    qint32 PositionSeconds = 0;
};

extern ProgramState State;

// The main window while it exists.
extern QPointer<MainWindow> Main;

// Creates the six player reference cells, empty (and every other value at
// its start value).
void CreateProgramState();

// The exit routine: frees and releases the program state.
void ReleaseProgramState();
