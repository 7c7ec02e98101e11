/*
 * Gathers every subsystem's routines into the one table the main window is built with, under the
 * names its definitions bind. The table is made on the first call and the same object is handed
 * out on each later call, so the window can hold the reference for as long as the program runs.
 * Most entries are plain function pointers; the two lambdas add a step or fill in a default
 * argument.
 */
#include "app/Routines.h"

#include "app/EngineIntent.h"
#include "app/Startup.h"
#include "library/History.h"
#include "library/Playlist.h"
#include "library/PlaylistEdit.h"
#include "library/PlaylistMenu.h"
#include "playback/AudioChannel.h"
#include "playback/Chapters.h"
#include "playback/Disc.h"
#include "playback/NetworkDialog.h"
#include "playback/OpenMedia.h"
#include "playback/PictureShape.h"
#include "playback/Screenshot.h"
#include "playback/Subtitles.h"
#include "shell/Layout.h"
#include "shell/ViewOptions.h"
#include "skins/About.h"
#include "skins/Skins.h"
#include "skins/UpdatePage.h"
#include "status/AudioSliders.h"
#include "status/Clocks.h"
#include "status/Seeking.h"
#include "status/StateReporting.h"

// Returns a reference, not a copy: every caller sees the one table.
const RoutineTable &MainWindowRoutines()
{
    // A function-local static is built once, on first use, and lives until the program ends; the
    // designated initializers must follow the field order of RoutineTable, and a field left out
    // keeps its default.
    static const RoutineTable table = {
        .InitMainWindow = InitMainWindow,
        .ShutDownPlayer = ShutDownPlayer,
        .ReleasePlayer = ReleasePlayerInDestruction,
        .LayoutMainWindow = LayoutMainWindow,
        .ReportOpenState = ReportOpenState,
        .ReportPlayState = ReportPlayState,
        .ShowChapters = UpdateChapterItems,
        .ReportScreenshot = ReportScreenshot,
        .ReportOpenFailure = ReportOpenFailure,
        .FullScreenOnDoubleClick = FullScreenOnDoubleClick,
        .SeekToClick = SeekToClick,
        .ApplyVolume = ApplyVolume,
        .ApplyBalance = ApplyBalance,
        .ClickOpen = ClickOpen,
        .ClickPlay = ClickPlay,
        .ClickPause = ClickPause,
        .ClickStop = ClickStop,
        .TogglePlaylistPanel = TogglePlaylistPanel,
        .RollupGroupChanged = RollupGroupChanged,
        .PlayListSelection = PlayListSelection,
        .ShowPlaylistMenu = ShowPlaylistMenu,
        .DeletePlaylistSelection = DeletePlaylistSelection,
        .MovePlaylistRowsTo = MoveSelectedPlaylistRowsTo,
        // Subtitles for the video open, the rest to the list; then the engine
        // loads, once the rows are in (see EngineIntent.h).
        .AddDroppedFiles =
            [](const QString &dropped) {
                // Run first and on its own: a drop that only adds subtitles or rows still goes
                // through it before the load is asked for.
                TakeDroppedFiles(dropped);
                LoadEngineNow();
            },
        .ShowPlayPosition = ShowPlayPosition,
        .ShowBufferingProgress = ShowBufferingProgress,
        .ClearPlayingNotice = ClearPlayingNotice,
        .OpenMediaFromMenu = [] { OpenMedia(); },
        .ShowNetworkMediaDialog = ShowNetworkMediaDialog,
        .PlayDisc = PlayDisc,
        .PlayHistoryEntry = PlayHistoryEntry,
        .ClearHistory = ClearHistory,
        .ExitProgram = ExitProgram,
        .ChooseSkinItem = ChooseSkinItem,
        .ToggleAlwaysOnTop = ToggleAlwaysOnTop,
        .EnterFullScreen = EnterFullScreen,
        .ChooseAspect = ChooseAspect,
        .ChooseChapterItem = ChooseChapterItem,
        .ChooseAudioChannel = ChooseAudioChannel,
        .OpenUpdatePage = OpenUpdatePage,
        .ShowAboutWindow = ShowAboutWindow,
    };
    // The same address on every call, so a table kept by the window never dangles.
    return table;
}
