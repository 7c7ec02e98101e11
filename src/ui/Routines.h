// The routines that the main window's definition binds to its events and menu
// items. The definitions name them as members of this table; the subsystems
// supply them (see app/Routines.cpp). A routine left empty does nothing.
#pragma once

#include <QString>
#include <functional>

struct RoutineTable {
    using Plain = std::function<void()>;
    // A number: an open state, a roll-up group, a menu item's fixed argument.
    using Numbered = std::function<void(int)>;
    // The pointer position of a press or double-click and its keys.
    using AtPointer = std::function<void(int x, int y, int keys)>;

    // MainWindow
    Plain InitMainWindow;
    Plain ShutDownPlayer;
    // The window destroyed without being closed: the player is stopped and
    // closed without a pending-event pass, which a destructor must not run.
    Plain ReleasePlayer;
    Plain LayoutMainWindow;
    Numbered ReportOpenState;
    Plain ReportPlayState;
    // The player learnt more of why the last open failed.
    Plain ReportOpenFailure;
    AtPointer FullScreenOnDoubleClick;
    AtPointer SeekToClick;
    Plain ApplyVolume;
    Plain ApplyBalance;
    Plain ClickOpen;
    Plain ClickPlay;
    Plain ClickPause;
    Plain ClickStop;
    Plain TogglePlaylistPanel;
    Numbered RollupGroupChanged;
    Plain PlayListSelection;
    // The dropped paths as one text, separated by CR LF.
    std::function<void(const QString &paths)> AddDroppedFiles;
    Plain ShowPlayPosition;
    Plain ShowBufferingProgress;
    Plain ClearPlayingNotice;
    // menu items
    Plain OpenMediaFromMenu;
    Plain ShowNetworkMediaDialog;
    Plain PlayDisc;
    Numbered PlayHistoryEntry;
    Plain ClearHistory;
    Plain ExitProgram;
    Numbered ChooseSkinItem;
    Plain ToggleAlwaysOnTop;
    Plain EnterFullScreen;
    Plain OpenUpdatePage;
    Plain ShowAboutWindow;
};
