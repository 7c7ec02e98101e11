/*
 * Reads the player's chapter list afresh each time and shows it two ways: the menu bar's twenty
 * fixed items, set by UpdateChapterItems, and a menu built by FillChapterMenu. Both take captions
 * from ChapterCaption, and every choice ends in GoToChapter, which checks the index against the
 * list read at that moment.
 */
#include "playback/Chapters.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "platform/player/PlayerText.h"
#include "shell/ProgramState.h"

namespace {

constexpr int kMenuItems = 20;

QString chapterName(int index, const QString &title)
{
    // A blank or whitespace-only title gets a 1-based name: index 2 gives 第3章.
    return title.trimmed().isEmpty() ? QStringLiteral("第%1章").arg(index + 1) : title.trimmed();
}

} // namespace

QString ChapterCaption(int index, const QString &title, double start)
{
    const QString name = chapterName(index, title);
    // The number is padded to at least two digits: index 0 shows as 01, and index 99 shows as 100.
    return QStringLiteral("%1 %2  %3").arg(index + 1, 2, 10, QLatin1Char('0')).arg(name, PlayerText::position(start));
}

void UpdateChapterItems()
{
    if (!Main)
        return;
    const QList<MediaPlayer::Chapter> chapters = Main->播放器->chapters();
    for (int i = 0; i < kMenuItems; ++i) {
        QAction *action = Main->menuItem(QStringLiteral("章节%1").arg(i + 1));
        if (!action)
            continue;
        // With no chapters, all twenty items stay visible with empty text, as at start-up.
        // Otherwise, items past the last chapter are hidden.
        if (chapters.isEmpty()) {
            action->setText(QString());
            action->setVisible(true);
        } else if (i < chapters.size()) {
            action->setText(ChapterCaption(i, chapters[i].title, chapters[i].start));
            action->setVisible(true);
        } else {
            action->setText(QString());
            action->setVisible(false);
        }
    }
}

void GoToChapter(int index)
{
    if (!Main)
        return;
    const QList<MediaPlayer::Chapter> chapters = Main->播放器->chapters();
    if (index < 0 || index >= chapters.size())
        return;
    Main->播放器->goToChapter(index);
    Main->播放器->showOsdMessage(QStringLiteral("章节 %1/%2  %3")
                                     .arg(index + 1)
                                     .arg(chapters.size())
                                     .arg(chapterName(index, chapters[index].title)));
}

void ChooseChapterItem(int n)
{
    // Items are 1-based: n 1 goes to index 0, and an n past the list does nothing.
    GoToChapter(n - 1);
}

void FillChapterMenu(QMenu *menu)
{
    if (!Main)
        return;
    const QList<MediaPlayer::Chapter> chapters = Main->播放器->chapters();
    if (chapters.isEmpty()) {
        menu->addAction(QStringLiteral("（无章节）"))->setEnabled(false);
        return;
    }
    auto *group = new QActionGroup(menu);
    const int now = Main->播放器->currentChapter();
    for (int i = 0; i < chapters.size(); ++i) {
        QAction *action = menu->addAction(ChapterCaption(i, chapters[i].title, chapters[i].start));
        action->setCheckable(true);
        action->setChecked(i == now);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [i] { GoToChapter(i); });
    }
}
