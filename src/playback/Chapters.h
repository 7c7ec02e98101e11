// Chapters of the media that plays (a disc's or a file's): the DVD menu's
// twenty 章节 items show the first twenty, the video menu's 章节 lists them
// all; choosing one goes to its start. Without media, or media without
// chapters, the twenty items are as at start-up: empty and doing nothing.
#pragma once

#include <QString>

class QMenu;

// "01 片头  00:00": number, the chapter's title or "第N章", its start.
QString ChapterCaption(int index, const QString &title, double start);
// Brings the DVD menu's chapter items in line with the media's chapters.
void UpdateChapterItems();
// The DVD menu's item n (1..20): goes to that chapter if the media has it.
void ChooseChapterItem(int n);
// Goes to chapter index (0-based) and says so in the picture.
void GoToChapter(int index);
void FillChapterMenu(QMenu *menu);
