// The update page: a page of the program's web forum, opened in the user's
// default web browser. The program contacts no server itself.
#pragma once

// The forum's update page.
inline constexpr char UpdatePageAddress[] = "https://bbs.veko-player.example/bbs.php";

// Handler of "检查更新": has the desktop's opener (xdg-open) open the update
// page and returns at once. When no opener is found, it cannot be started or
// it ends with a failure (no browser, no handler), a message box says so.
void OpenUpdatePage();
