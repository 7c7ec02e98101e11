#include "app/Startup.h"

#include <QApplication>
#include <QLabel>

#include "library/History.h"
#include "library/PlaylistEdit.h"
#include "platform/DropTarget.h"
#include "platform/DataPaths.h"
#include "platform/player/MediaPlayer.h"
#include "playback/Resume.h"
#include "shell/Layout.h"
#include "shell/PendingEvents.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "skins/Skins.h"
#include "status/AudioSliders.h"

void InitMainWindow()
{
    Main->拖放对象->registerWindow(Main);
    Main->拖放对象->setAcceptFiles(true);
    LoadSettings();
    ResetAudioSliders();
    BuildSkinMenu();
    RefreshHistoryMenu();
    LoadKeptPlaylist();
}

void LoadSettings()
{
    const DataPaths paths = ProgramDataPaths();
    State.SettingsPath = paths.SettingsFile;
    State.SkinFolders = paths.SkinFolders;
    State.SkinFolder = paths.SkinFolders.value(0);

    if (SettingToInt(ReadSetting(QStringLiteral("Program"), QStringLiteral("Playerlist"))) == 1) {
        State.PlaylistPanelShown = 1;
        Main->menuItem(QStringLiteral("影片列表"))->setChecked(true);
    } else {
        State.PlaylistPanelShown = 0;
        Main->menuItem(QStringLiteral("影片列表"))->setChecked(false);
    }

    Main->setWindowTitle(QStringLiteral("Veko播放器v3.2"));
    Main->标签_时间->setText(QString());
    Main->标签_状态->setText(QString());

    State.PlayerControls = Main->播放器->controls();
    State.PlayerSettings = Main->播放器->settings();
    State.PlayerSettings->setAutoStart(false);
    Main->播放器->setStretchToFit(true);
}

void ShutDownPlayer()
{
    SavePlaylistOnExit();
    ReleasePlayer();
    ProcessPendingEvents();
}

void ReleasePlayerInDestruction()
{
    // Stopping reports the state, whose report runs pending events: not
    // inside a destructor, nor while the window's children go after it.
    HoldEventPassesUntilDestroyed(Main.data());
    ReleasePlayer();
}

void ReleasePlayer()
{
    KeepResumePosition(); // before the stop unloads the media
    if (State.PlayerControls)
        State.PlayerControls->stop();
    if (Main)
        Main->播放器->close();
    CloseResumeStore();
}

void ExitProgram()
{
    // The window's own close: ShutDownPlayer runs from its close event, the
    // window is destroyed and, being the last one, ends the event loop.
    if (Main)
        Main->close();
}
