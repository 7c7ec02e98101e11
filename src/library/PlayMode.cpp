/*
 * Stores the play mode as an integer in [Program] PlayMode and reads it back with a range check.
 * Builds checkable menu items whose index equals the enum value. Choosing an item writes the new
 * mode and tells PlayOn's listener through PlayModeChanged.
 */
#include "library/PlayMode.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "library/PlayOn.h"
#include "shell/Settings.h"

namespace {

const char *const kCaptions[] = {"顺序播放", "单个播放", "单个循环", "列表循环", "随机播放"};
// The count comes from the captions array, whose order must match the enum values 0 to 4.
constexpr int kModeCount = int(sizeof kCaptions / sizeof kCaptions[0]);

const QString kSection = QStringLiteral("Program");
const QString kKey = QStringLiteral("PlayMode");

} // namespace

PlayMode CurrentPlayMode()
{
    const QString text = ReadSetting(kSection, kKey).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // Example: a stored "7" or "x" falls back to InOrder.
    if (!ok || value < 0 || value >= kModeCount)
        return PlayMode::InOrder;
    return PlayMode(value);
}

void ChoosePlayMode(PlayMode mode)
{
    // Choosing the mode already in effect writes nothing and notifies nobody.
    if (mode == CurrentPlayMode())
        return;
    WriteSetting(kSection, kKey, QString::number(int(mode)));
    PlayModeChanged();
}

void FillPlayModeMenu(QMenu *menu)
{
    if (!menu)
        return;
    // The group is parented to the menu, so it is deleted with the menu; its exclusivity moves the
    // check mark between items.
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const PlayMode now = CurrentPlayMode();
    for (int i = 0; i < kModeCount; ++i) {
        QAction *item = menu->addAction(QString::fromUtf8(kCaptions[i]));
        item->setCheckable(true);
        item->setChecked(PlayMode(i) == now);
        item->setActionGroup(group);
        QObject::connect(item, &QAction::triggered, item, [i] { ChoosePlayMode(PlayMode(i)); });
    }
}
