// The update page: a page of the program's web forum, opened in the user's
// default web browser. The program contacts no server itself.
#pragma once

// The forum's update page.
inline constexpr char UpdatePageAddress[] = "https://bbs.veko-player.example/bbs.php";

// Handler of "检查更新": asks the desktop to open the update page; returns at
// once when a browser was started, and says so in a message box when none
// could be.
void OpenUpdatePage();
