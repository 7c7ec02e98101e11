/*
 * Builds the playlist's context menu anew at each right-click from the selection and row count at
 * that moment, enabling each action only where its routine has rows to act on. The plain actions
 * call the playlist editing routines directly, and the checkable items write their settings as
 * they change. ShowPlaylistMenu pops the menu at the clicked point of the list's viewport and lets
 * it delete itself once closed.
 */
#include "library/PlaylistMenu.h"

#include <QMenu>
#include <QTreeWidget>

#include "library/Episodes.h"
#include "library/PlayMode.h"
#include "library/Playlist.h"
#include "library/PlaylistEdit.h"
#include "playback/Resume.h"
#include "shell/ProgramState.h"

namespace {

// The caption doubles as the object name. The menu is the connection's context, so the connection
// ends with the menu. Captureless lambdas, like those for "上移" and "下移", convert to the plain
// function pointer taken here.
QAction *addItem(QMenu *menu, const char *caption, bool enabled, void (*routine)())
{
    QAction *item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(caption));
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, menu, [routine] { routine(); });
    return item;
}

QAction *addToggle(QMenu *menu, const char *caption, bool checked, void (*set)(bool))
{
    QAction *item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(caption));
    item->setCheckable(true);
    // The check state is set before the connection is made, so building the menu writes no
    // setting; only a later change calls set.
    item->setChecked(checked);
    QObject::connect(item, &QAction::toggled, menu, [set](bool on) { set(on); });
    return item;
}

} // namespace

QMenu *BuildPlaylistMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("播放列表菜单"));
    // Without the main window an empty menu is still returned, so the caller always has a menu to
    // own.
    if (!Main)
        return menu;
    const QTreeWidget *list = Main->超级列表框1;
    const QList<int> selected = SelectedPlaylistRows();
    const int count = list->topLevelItemCount();
    const bool any = !selected.isEmpty();
    // This is the same leading '/' test that ShowPlaylistRowInFolder makes, so the item is enabled
    // only where that routine acts.
    const bool oneLocal = selected.size() == 1 && list->topLevelItem(selected.constFirst())->text(0).startsWith(u'/');

    addItem(menu, "播放", any, PlayListSelection);
    addItem(menu, "删除", any, RemoveSelectedPlaylistRows);
    // Selected rows come in ascending order and any is checked first, so constFirst is safe. With
    // rows {0, 3} selected, "上移" is disabled, as MoveSelectedPlaylistRows stops the block at the
    // top.
    addItem(menu, "上移", any && selected.constFirst() > 0, [] { MoveSelectedPlaylistRows(-1); });
    addItem(menu, "下移", any && selected.constLast() < count - 1, [] { MoveSelectedPlaylistRows(1); });
    addItem(menu, "在文件夹中显示", oneLocal, ShowPlaylistRowInFolder);
    menu->addSeparator();
    addItem(menu, "按文件名排序", count > 1, SortPlaylistByFileName);
    addItem(menu, "清空列表", count > 0, ClearPlaylist);
    menu->addSeparator();
    addItem(menu, "保存列表…", count > 0, SavePlaylistFromDialog);
    addItem(menu, "打开列表…", true, OpenPlaylistFromDialog);
    menu->addSeparator();
    // The play mode, then 从头播放 and the resume toggle.
    QAction *modes = menu->addSeparator();
    modes->setObjectName(QStringLiteral("播放模式位置"));
    QMenu *modeMenu = menu->addMenu(QStringLiteral("播放模式"));
    modeMenu->setObjectName(QStringLiteral("播放模式"));
    modeMenu->menuAction()->setObjectName(QStringLiteral("播放模式"));
    FillPlayModeMenu(modeMenu);
    FillResumeMenuItems(menu);
    addToggle(menu, "自动添加同文件夹的剧集", AddEpisodesOnOpen(), SetAddEpisodesOnOpen);
    addToggle(menu, "退出时保存播放列表", KeepPlaylistOnExit(), SetKeepPlaylistOnExit);
    return menu;
}

void ShowPlaylistMenu(int x, int y, int)
{
    if (!Main)
        return;
    QTreeWidget *list = Main->超级列表框1;
    QMenu *menu = BuildPlaylistMenu(list);
    // popup returns at once and nothing else deletes the menu, so it is freed when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list->viewport()->mapToGlobal(QPoint(x, y)));
}

void DeletePlaylistSelection()
{
    RemoveSelectedPlaylistRows();
}
