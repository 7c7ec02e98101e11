// The routines that window definitions bind to events and menu items. The
// definitions name them; the subsystems supply them (see shell/Routines.cpp).
#pragma once

#include <QVariantList>
#include <functional>
#include <map>

enum class Routine {
    // MainWindow
    InitMainWindow,
    ShutDownPlayer,
    LayoutMainWindow,
    ReportOpenState,
    ReportPlayState,
    FullScreenOnDoubleClick,
    SeekToClick,
    ApplyVolume,
    ApplyBalance,
    ClickOpen,
    ClickPlay,
    ClickPause,
    ClickStop,
    TogglePlaylistPanel,
    RollupGroupChanged,
    PlayListSelection,
    AddDroppedFiles,
    ShowPlayPosition,
    ShowBufferingProgress,
    ClearPlayingNotice,
    // menu items
    OpenMediaFromMenu,
    ShowNetworkMediaDialog,
    PlayDisc,
    PlayHistoryEntry,
    ClearHistory,
    ExitProgram,
    ChooseSkinItem,
    ToggleAlwaysOnTop,
    EnterFullScreen,
    OpenUpdatePage,
    ShowAboutWindow,
};

// A routine receives the arguments of the event that ran it (a menu item's
// fixed argument, the pointer position of a press, the dropped text, ...).
using RoutineHandler = std::function<void(const QVariantList &args)>;
using RoutineTable = std::map<Routine, RoutineHandler>;

// Runs a routine when the table has it; a routine not yet supplied does nothing.
void RunRoutine(const RoutineTable &table, Routine routine, const QVariantList &args = {});
