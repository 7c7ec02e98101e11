/*
 * Keeps the shape choice only as the player's aspect override and reads it back from there. The
 * menu bar's three items and the context menu built on demand both call ChooseAspect.
 */
#include "playback/PictureShape.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "shell/ProgramState.h"

namespace {

struct AspectChoice {
    const char *item; // the menu bar's item
    const char *caption;
    double ratio; // 0: the media's own
};

constexpr AspectChoice kChoices[] = {
    {"默认比例", "默认比例", 0},
    {"标准显示器", "标准显示器(4:3)", 4.0 / 3.0},
    {"宽屏显示器", "宽屏显示器(16:9)", 16.0 / 9.0},
};

} // namespace

int CurrentAspect()
{
    if (!Main)
        return 1;
    const double ratio = Main->播放器->aspectOverride();
    // Matched within 1e-6. An override equal to none of the three ratios, such as 2.35, reads as
    // choice 1.
    for (int i = 0; i < 3; ++i)
        if (qAbs(kChoices[i].ratio - ratio) < 1e-6)
            return i + 1;
    return 1;
}

void ChooseAspect(int choice)
{
    if (!Main || choice < 1 || choice > 3)
        return;
    Main->播放器->setAspectOverride(kChoices[choice - 1].ratio);
    // Checked like radio items; the two others start out as plain items.
    for (int i = 0; i < 3; ++i) {
        QAction *action = Main->menuItem(QString::fromUtf8(kChoices[i].item));
        if (!action)
            continue;
        if (i + 1 == choice)
            action->setCheckable(true);
        action->setChecked(i + 1 == choice);
    }
}

void FillAspectMenu(QMenu *menu)
{
    auto *group = new QActionGroup(menu);
    // The checked entry comes from the player's override, so it stays right after new media opens.
    const int now = CurrentAspect();
    for (int i = 0; i < 3; ++i) {
        QAction *action = menu->addAction(QString::fromUtf8(kChoices[i].caption));
        action->setCheckable(true);
        action->setChecked(i + 1 == now);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [choice = i + 1] { ChooseAspect(choice); });
    }
}
