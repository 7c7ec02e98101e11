// The menu bar of MainWindow as data: every menu, item and sub-item with its
// caption, initial state, shortcut and routine.
#include "ui/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <optional>
#include <variant>

namespace {

// Each row is placed by the rows above it. A Menu row opens a new top-level menu. An Item row goes
// into the last Menu row's menu. A SubItem row goes into the menu of the last Item row flagged
// Submenu.
enum Level { Menu, Item, SubItem };
// Bits that combine with "|". Checked is read only together with Checkable. Hidden items are
// created and registered but not shown. A Submenu item becomes a menu that the following SubItem
// rows fill.
enum Flags { None = 0, Checked = 1, Hidden = 2, Checkable = 4, Submenu = 8 };

// A menu item runs a routine without arguments, or one with the item's number.
struct Numbered {
    // The routine is looked up in the window's own table when the item is chosen, not when the
    // menu is built.
    RoutineTable::Numbered RoutineTable::*routine;
    // Passed to the routine unchanged. For example, 历史3 calls PlayHistoryEntry with 3.
    int argument;
};
using MenuRoutine = std::variant<RoutineTable::Plain RoutineTable::*, Numbered>;

struct MenuDef {
    Level level;
    const char *name;    // objectName of the item; also its key for MainWindow::menuItem
    const char *caption; // "-" is a separator
    int flags;
    const char *shortcut;
    // Empty means that choosing the item runs nothing. DVD根菜单 and the menus themselves have none.
    std::optional<MenuRoutine> routine;
};

#define NO_ROUTINE std::nullopt
#define ROUTINE(r) &RoutineTable::r
// ROUTINE_ARG(ChooseSkinItem, 4) expands to Numbered{&RoutineTable::ChooseSkinItem, 4}. It is
// wrapped in braces so it can stand where a MenuRoutine is expected.
#define ROUTINE_ARG(r, n)                                                                                              \
    Numbered                                                                                                           \
    {                                                                                                                  \
        &RoutineTable::r, n                                                                                            \
    }

// Row order is the menu order. Every Item row needs a Menu row above it, and every SubItem row
// needs a Submenu item above it.
const MenuDef kMenu[] = {
    {Menu, "播放菜单", "播  放(&P)", None, nullptr, NO_ROUTINE},
    {Item, "播放文件", "播放文件(&O)", None, "Ctrl+O", ROUTINE(OpenMediaFromMenu)},
    {Item, "播放网址", "播放网址(&U)", None, "Ctrl+U", ROUTINE(ShowNetworkMediaDialog)},
    {Item, "播放光盘", "播放CD/VCD/DVD", None, nullptr, ROUTINE(PlayDisc)},
    {Item, "分隔1", "-", None, nullptr, NO_ROUTINE},
    {Item, "历史1", "历史1", Hidden, nullptr, ROUTINE_ARG(PlayHistoryEntry, 1)},
    {Item, "历史2", "历史2", Hidden, nullptr, ROUTINE_ARG(PlayHistoryEntry, 2)},
    {Item, "历史3", "历史3", Hidden, nullptr, ROUTINE_ARG(PlayHistoryEntry, 3)},
    {Item, "历史4", "历史4", Hidden, nullptr, ROUTINE_ARG(PlayHistoryEntry, 4)},
    {Item, "历史5", "历史5", Hidden, nullptr, ROUTINE_ARG(PlayHistoryEntry, 5)},
    {Item, "分隔2", "-", None, nullptr, NO_ROUTINE},
    {Item, "清空历史记录", "清空历史记录", None, nullptr, ROUTINE(ClearHistory)},
    {Item, "分隔3", "-", None, nullptr, NO_ROUTINE},
    {Item, "退出", "退  出", None, "Ctrl+Q", ROUTINE(ExitProgram)},
    {Menu, "显示菜单", "显 示(&V)", None, nullptr, NO_ROUTINE},
    {Item, "更换皮肤", "更换皮肤", Submenu, nullptr, NO_ROUTINE},
    {SubItem, "皮肤1", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 1)},
    {SubItem, "皮肤2", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 2)},
    {SubItem, "皮肤3", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 3)},
    {SubItem, "皮肤4", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 4)},
    {SubItem, "皮肤5", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 5)},
    {SubItem, "皮肤6", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 6)},
    {SubItem, "皮肤7", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 7)},
    {SubItem, "皮肤8", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 8)},
    {SubItem, "皮肤9", "", Hidden, nullptr, ROUTINE_ARG(ChooseSkinItem, 9)},
    {Item, "默认比例", "默认比例", Checkable | Checked, nullptr, ROUTINE_ARG(ChooseAspect, 1)},
    {Item, "标准显示器", "标准显示器(4:3)", None, nullptr, ROUTINE_ARG(ChooseAspect, 2)},
    {Item, "宽屏显示器", "宽屏显示器(16:9)", None, nullptr, ROUTINE_ARG(ChooseAspect, 3)},
    {Item, "分隔4", "-", None, nullptr, NO_ROUTINE},
    {Item, "影片列表", "影片列表", Checkable | Checked, nullptr, ROUTINE(TogglePlaylistPanel)},
    {Item, "总在最前", "总在最前", Checkable | Checked, nullptr, ROUTINE(ToggleAlwaysOnTop)},
    {Item, "全屏播放", "全屏播放", None, nullptr, ROUTINE(EnterFullScreen)},
    {Menu, "DVD导航菜单", "DVD导航", None, nullptr, NO_ROUTINE},
    {Item, "DVD根菜单", "DVD根菜单", None, nullptr, NO_ROUTINE},
    {Item, "DVD章节选择", "DVD章节选择", Submenu, nullptr, NO_ROUTINE},
    {SubItem, "章节1", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 1)},
    {SubItem, "章节2", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 2)},
    {SubItem, "章节3", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 3)},
    {SubItem, "章节4", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 4)},
    {SubItem, "章节5", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 5)},
    {SubItem, "章节6", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 6)},
    {SubItem, "章节7", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 7)},
    {SubItem, "章节8", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 8)},
    {SubItem, "章节9", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 9)},
    {SubItem, "章节10", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 10)},
    {SubItem, "章节11", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 11)},
    {SubItem, "章节12", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 12)},
    {SubItem, "章节13", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 13)},
    {SubItem, "章节14", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 14)},
    {SubItem, "章节15", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 15)},
    {SubItem, "章节16", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 16)},
    {SubItem, "章节17", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 17)},
    {SubItem, "章节18", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 18)},
    {SubItem, "章节19", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 19)},
    {SubItem, "章节20", "", None, nullptr, ROUTINE_ARG(ChooseChapterItem, 20)},
    {Item, "DVD声道选择", "DVD声道选择", Submenu, nullptr, NO_ROUTINE},
    {SubItem, "左声道", "左声道", None, nullptr, ROUTINE_ARG(ChooseAudioChannel, 1)},
    {SubItem, "右声道", "右声道", None, nullptr, ROUTINE_ARG(ChooseAudioChannel, 2)},
    {SubItem, "立体声", "立体声", None, nullptr, ROUTINE_ARG(ChooseAudioChannel, 3)},
    {Menu, "关于菜单", "关 于(&S)", None, nullptr, NO_ROUTINE},
    {Item, "检查更新", "检查更新", None, nullptr, ROUTINE(OpenUpdatePage)},
    {Item, "关于Veko", "关于Veko", None, nullptr, ROUTINE(ShowAboutWindow)},
};

} // namespace

void MainWindow::createMenuBar()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("菜单栏"));
    // Both pointers always hold the latest menu and submenu created. That is how later rows find
    // their container.
    QMenu *menu = nullptr;
    QMenu *submenu = nullptr;
    for (const MenuDef &def : kMenu) {
        const QString name = QString::fromUtf8(def.name);
        const QString caption = QString::fromUtf8(def.caption);
        QAction *action = nullptr;
        if (def.level == Menu) {
            menu = bar->addMenu(caption);
            menu->setObjectName(name);
            // The menu's own action gets the same flags, shortcut, binding and registration as any
            // item.
            action = menu->menuAction();
        } else {
            // Submenu is tested before "-". A row flagged Submenu therefore always becomes a menu,
            // whatever its caption.
            QMenu *into = def.level == Item ? menu : submenu;
            if (def.flags & Submenu) {
                submenu = into->addMenu(caption);
                submenu->setObjectName(name);
                action = submenu->menuAction();
            } else if (caption == QStringLiteral("-")) {
                // Separators are registered too, under names such as 分隔1.
                action = into->addSeparator();
            } else {
                action = into->addAction(caption);
            }
        }
        action->setObjectName(name);
        if (def.flags & Checkable) {
            action->setCheckable(true);
            // For example, 默认比例 has Checkable | Checked and starts checked. 标准显示器 has neither, so
            // it is not checkable at all.
            action->setChecked(def.flags & Checked);
        }
        if (def.flags & Hidden)
            action->setVisible(false);
        if (def.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
            // Valid anywhere in the main window, menus closed or not.
            action->setShortcutContext(Qt::WindowShortcut);
            // The action is also added to the window itself, so the shortcut is tied to the window
            // and not only to the menu it sits in.
            addAction(action);
        }
        // Choosing an item never changes its check mark by itself: only its
        // routine does. Qt toggles a checkable action before "triggered".
        const bool checkable = def.flags & Checkable;
        // The optional routine is captured by value, and checked is the state after Qt's toggle.
        // Take 影片列表, which starts checked: a click unchecks it, triggered(false) arrives, and the
        // mark is set back to true. TogglePlaylistPanel then decides the mark.
        connect(action, &QAction::triggered, this, [this, action, checkable, routine = def.routine](bool checked) {
            if (checkable)
                action->setChecked(!checked);
            // No routine: the restored check mark is the whole effect.
            if (!routine)
                return;
            // Numbered items pass their argument, plain ones pass nothing. run copies the handler
            // from the table first and skips an empty one.
            if (const auto *numbered = std::get_if<Numbered>(&*routine))
                run(numbered->routine, numbered->argument);
            else
                run(std::get<RoutineTable::Plain RoutineTable::*>(*routine));
        });
        // QHash::insert replaces an earlier entry of the same name. Names must stay unique for
        // menuItem and for the lookups below.
        m_menuItems.insert(name, action);
    }
    // 历史[0] to 历史[4] take the items 历史1 to 历史5. A name missing from the table would leave nullptr,
    // since value returns a default.
    for (int i = 0; i < 5; ++i)
        历史[i] = m_menuItems.value(QStringLiteral("历史%1").arg(i + 1));
    // 皮肤[0] to 皮肤[8] take the hidden sub-items 皮肤1 to 皮肤9 in the same way.
    for (int i = 0; i < 9; ++i)
        皮肤[i] = m_menuItems.value(QStringLiteral("皮肤%1").arg(i + 1));
}
