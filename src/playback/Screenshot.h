// Screenshots: the picture as shown, subtitles included, saved as PNG in the
// user's pictures folder under Veko播放器/, named after the media's title and
// the position ("片名_00-12-34.png"); a shot never overwrites another. The
// path, or why nothing was saved, is shown in the picture; a failure also in
// a message beside the window.
#pragma once

#include <QString>

// Asks the player for a shot; the answer comes to ReportScreenshot.
void TakeScreenshot();
// The player's answer for one shot.
void ReportScreenshot(const QString &path, bool ok);
// The folder shots go to.
QString ScreenshotFolder();
// "片名_00-12-34.png" for the media's address and position, with characters
// that file names cannot hold replaced.
QString ScreenshotFileName(const QString &url, double seconds);
