#include "app/Routines.h"

#include "shell/Layout.h"
#include "shell/Startup.h"
#include "shell/ViewOptions.h"
#include "library/History.h"
#include "library/Playlist.h"
#include "playback/NetworkDialog.h"
#include "playback/OpenMedia.h"
#include "playback/Disc.h"
#include "playback/Subtitles.h"
#include "skins/About.h"
#include "skins/Skins.h"
#include "skins/UpdatePage.h"
#include "status/AudioSliders.h"
#include "status/Clocks.h"
#include "status/Seeking.h"
#include "status/StateReporting.h"

namespace {
int arg(const QVariantList &args, int i)
{
    return i < args.size() ? args[i].toInt() : 0;
}
}

const RoutineTable &MainWindowRoutines()
{
    static const RoutineTable table = {
        {Routine::InitMainWindow, [](const QVariantList &) { InitMainWindow(); }},
        {Routine::ShutDownPlayer, [](const QVariantList &) { ShutDownPlayer(); }},
        {Routine::LayoutMainWindow, [](const QVariantList &) { LayoutMainWindow(); }},
        {Routine::TogglePlaylistPanel, [](const QVariantList &) { TogglePlaylistPanel(); }},
        {Routine::RollupGroupChanged, [](const QVariantList &a) { RollupGroupChanged(arg(a, 0)); }},
        {Routine::ToggleAlwaysOnTop, [](const QVariantList &) { ToggleAlwaysOnTop(); }},
        {Routine::EnterFullScreen, [](const QVariantList &) { EnterFullScreen(); }},
        {Routine::FullScreenOnDoubleClick,
         [](const QVariantList &a) { FullScreenOnDoubleClick(arg(a, 0), arg(a, 1), arg(a, 2)); }},
        {Routine::ReportOpenState, [](const QVariantList &a) { ReportOpenState(arg(a, 0)); }},
        {Routine::ReportPlayState, [](const QVariantList &) { ReportPlayState(); }},
        {Routine::SeekToClick, [](const QVariantList &a) { SeekToClick(arg(a, 0), arg(a, 1), arg(a, 2)); }},
        {Routine::ApplyVolume, [](const QVariantList &) { ApplyVolume(); }},
        {Routine::ApplyBalance, [](const QVariantList &) { ApplyBalance(); }},
        {Routine::ShowPlayPosition, [](const QVariantList &) { ShowPlayPosition(); }},
        {Routine::ShowBufferingProgress, [](const QVariantList &) { ShowBufferingProgress(); }},
        {Routine::ClearPlayingNotice, [](const QVariantList &) { ClearPlayingNotice(); }},
        {Routine::ClickOpen, [](const QVariantList &) { ClickOpen(); }},
        {Routine::ClickPlay, [](const QVariantList &) { ClickPlay(); }},
        {Routine::ClickPause, [](const QVariantList &) { ClickPause(); }},
        {Routine::ClickStop, [](const QVariantList &) { ClickStop(); }},
        {Routine::OpenMediaFromMenu, [](const QVariantList &) { OpenMedia(); }},
        {Routine::AddDroppedFiles, [](const QVariantList &a) { TakeDroppedFiles(a.value(0).toString()); }},
        {Routine::PlayListSelection, [](const QVariantList &) { PlayListSelection(); }},
        {Routine::PlayHistoryEntry, [](const QVariantList &a) { PlayHistoryEntry(arg(a, 0)); }},
        {Routine::ClearHistory, [](const QVariantList &) { ClearHistory(); }},
        {Routine::ShowNetworkMediaDialog, [](const QVariantList &) { ShowNetworkMediaDialog(); }},
        {Routine::ChooseSkinItem, [](const QVariantList &a) { ChooseSkinItem(arg(a, 0)); }},
        {Routine::OpenUpdatePage, [](const QVariantList &) { OpenUpdatePage(); }},
        {Routine::ShowAboutWindow, [](const QVariantList &) { ShowAboutWindow(); }},
        {Routine::PlayDisc, [](const QVariantList &) { PlayDisc(); }},
    };
    return table;
}
