/*
 * Maps each Routine identifier to a lambda that takes a QVariantList and calls the matching shell
 * function, converting only the arguments that function needs to int through arg.
 */
#include "shell/Routines.h"

#include "shell/Layout.h"
#include "shell/Startup.h"
#include "shell/ViewOptions.h"

namespace {
// A missing index gives 0, so a caller may pass fewer arguments than the routine takes:
// FullScreenOnDoubleClick with two values gets 0 as keys.
int arg(const QVariantList &args, int i)
{
    return i < args.size() ? args[i].toInt() : 0;
}
}

const RoutineTable &MainWindowRoutines()
{
    // A function-local static, built once on the first call; every caller gets a reference to the
    // same table.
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
    };
    return table;
}
