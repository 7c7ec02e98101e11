// The program's desktop identity: one reverse-DNS id names the desktop entry,
// the AppStream metadata, the icon and the window's desktop file name.
#pragma once

inline constexpr char kApplicationId[] = "org.veko.Player";
// The command that starts the program and the folder name of its data.
inline constexpr char kExecutableName[] = "veko";
