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
    // The media's chapter list changed.
    Plain ShowChapters;
    // The player's answer for a screenshot.
    std::function<void(const QString &path, bool ok)> ReportScreenshot;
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
    // A right-click in the list (viewport coordinates), the Delete key in
    // the list, and rows of the list dragged before row n.
    AtPointer ShowPlaylistMenu;
    Plain DeletePlaylistSelection;
    Numbered MovePlaylistRowsTo;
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
    // 1 the media's own shape, 2 4:3, 3 16:9.
    Numbered ChooseAspect;
    // The DVD menu's chapter item 1..20.
    Numbered ChooseChapterItem;
    // 1 left, 2 right, 3 both channels.
    Numbered ChooseAudioChannel;
    Plain OpenUpdatePage;
    Plain ShowAboutWindow;
};
