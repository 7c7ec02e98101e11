/*
 * Holds the channel choice in a file-level variable, passes it to the player and mirrors it in two
 * menus: the menu bar's three items, found by caption, and a context menu built on demand. Both
 * menus call ChooseAudioChannel, which alone changes the choice.
 */
#include "playback/AudioChannel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "shell/ProgramState.h"

namespace {

const char *const kItems[] = {"左声道", "右声道", "立体声"};
// No check mark until the user has chosen.
int Chosen = 0;

} // namespace

int CurrentAudioChannel()
{
    return Chosen;
}

void ChooseAudioChannel(int choice)
{
    if (!Main || choice < 1 || choice > 3)
        return;
    // Index choice - 1 maps 1, 2, 3 onto Left, Right, Both, in the same order as kItems.
    constexpr MediaPlayer::Channel kChannels[]
        = {MediaPlayer::Channel::Left, MediaPlayer::Channel::Right, MediaPlayer::Channel::Both};
    Main->播放器->setChannel(kChannels[choice - 1]);
    Chosen = choice;
    for (int i = 0; i < 3; ++i) {
        QAction *action = Main->menuItem(QString::fromUtf8(kItems[i]));
        if (!action)
            continue;
        // Made checkable only here, so before any choice the menu bar's items carry no mark.
        action->setCheckable(true);
        action->setChecked(i + 1 == choice);
    }
    Main->播放器->showOsdMessage(QString::fromUtf8(kItems[choice - 1]));
}

void FillChannelMenu(QMenu *menu)
{
    auto *group = new QActionGroup(menu);
    for (int i = 0; i < 3; ++i) {
        QAction *action = menu->addAction(QString::fromUtf8(kItems[i]));
        action->setCheckable(true);
        action->setChecked(i + 1 == Chosen);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [choice = i + 1] { ChooseAudioChannel(choice); });
    }
}
