/*
 * Builds the right-click menu of the video from the player's state at the moment it opens, and
 * installs an application-wide filter that opens it on a context-menu event over the player. Each
 * item is connected with the menu as its context, so its lambda goes when the menu goes. The
 * filter lets every other context-menu event through, and does nothing while a modal dialog is
 * open.
 */
#include "app/VideoMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "app/PlayerWindows.h"
#include "library/PlayMode.h"
#include "playback/AbLoop.h"
#include "playback/AudioChannel.h"
#include "playback/Chapters.h"
#include "playback/OpenMedia.h"
#include "playback/PictureShape.h"
#include "playback/Resume.h"
#include "playback/Screenshot.h"
#include "playback/Speed.h"
#include "playback/Tracks.h"
#include "shell/ProgramState.h"
#include "shell/ViewOptions.h"
#include "status/AudioSliders.h"

namespace {

QAction *addItem(QMenu *menu, const char *name, const QString &caption, const char *key)
{
    // The key is shown in the menu's shortcut column; KeyControls handles it.
    QAction *action = menu->addAction(key ? caption + QLatin1Char('\t') + QLatin1String(key) : caption);
    // The object name is the name argument, apart from the caption: "A-B循环" names the item whose
    // caption reads "A-B 循环".
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

QMenu *addSubmenu(QMenu *menu, const char *name, void (*fill)(QMenu *))
{
    // The submenu and the action that shows it share one name.
    QMenu *sub = menu->addMenu(QString::fromUtf8(name));
    sub->setObjectName(QString::fromUtf8(name));
    sub->menuAction()->setObjectName(QString::fromUtf8(name));
    // Filled once, when the menu is built; a change in the player afterwards does not show until
    // the next right-click.
    fill(sub);
    return sub;
}

// The playlist's play mode, and the current media from its beginning.
void addPlaylistItems(QMenu *menu)
{
    menu->addSeparator();
    addSubmenu(menu, "播放模式", FillPlayModeMenu);
    QAction *restart = menu->addAction(QStringLiteral("从头播放"));
    restart->setObjectName(QStringLiteral("从头播放"));
    // Enabled only when a media address is loaded; with no window it stays disabled.
    restart->setEnabled(Main && !Main->播放器->URL().isEmpty());
    // The menu as context: the connection ends when the menu is deleted.
    QObject::connect(restart, &QAction::triggered, menu, [] { RestartFromBeginning(); });
}

class VideoMenuOpener : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees every object's events; returning false hands an
    // event on untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        // Not over the video, or a dialog open: the widget keeps its own context menu.
        if (!w || !OverVideo(w) || QApplication::activeModalWidget())
            return false;
        QMenu *menu = BuildVideoMenu(w);
        // Each right-click builds a new menu; deleting it on close keeps them from piling up under
        // the widget.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup returns at once; returning true keeps the event from the widget below.
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
};

} // namespace

QMenu *BuildVideoMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("视频菜单"));
    // Without the window the menu is returned empty, still owned by the caller.
    if (!Main)
        return menu;
    MediaPlayer *player = Main->播放器;
    QObject::connect(addItem(menu, "打开文件", QStringLiteral("打开文件…"), "Ctrl+O"), &QAction::triggered, menu,
        [] { OpenMedia(); });
    QObject::connect(addItem(menu, "播放暂停", QStringLiteral("播放/暂停"), "Space"), &QAction::triggered, menu,
        [] { ClickPlayPause(); });
    QObject::connect(
        addItem(menu, "停止", QStringLiteral("停止"), nullptr), &QAction::triggered, menu, [] { ClickStop(); });
    // One item, chosen by the state at build time: "退出全屏" with Esc in full screen, "全屏" with F
    // otherwise, both under the object name "全屏".
    if (player->fullScreen()) {
        QObject::connect(addItem(menu, "全屏", QStringLiteral("退出全屏"), "Esc"), &QAction::triggered, menu, [] {
            if (Main)
                Main->播放器->setFullScreen(false);
        });
    } else {
        QObject::connect(
            addItem(menu, "全屏", QStringLiteral("全屏"), "F"), &QAction::triggered, menu, [] { EnterFullScreen(); });
    }
    menu->addSeparator();
    addSubmenu(menu, "音轨", FillAudioTrackMenu);
    addSubmenu(menu, "字幕", FillSubtitleMenu);
    addSubmenu(menu, "倍速", FillSpeedMenu);
    addSubmenu(menu, "画面", FillAspectMenu);
    addSubmenu(menu, "声道", FillChannelMenu);
    addSubmenu(menu, "章节", FillChapterMenu);
    menu->addSeparator();
    QAction *loop = addItem(menu, "A-B循环", QStringLiteral("A-B 循环"), "L");
    loop->setCheckable(true);
    // A negative point A counts as no loop; 0 or more shows the item checked.
    loop->setChecked(player->loopA() >= 0);
    QObject::connect(loop, &QAction::triggered, menu, [] { StepAbLoop(); });
    QAction *mute = addItem(menu, "静音", QStringLiteral("静音"), "M");
    mute->setCheckable(true);
    mute->setChecked(player->muted());
    // Checkable items only show the state; the routine they call sets it, and the next build reads
    // it again.
    QObject::connect(mute, &QAction::triggered, menu, [] { ToggleMute(); });
    QObject::connect(
        addItem(menu, "截图", QStringLiteral("截图"), "S"), &QAction::triggered, menu, [] { TakeScreenshot(); });
    addPlaylistItems(menu);
    return menu;
}

void InstallVideoMenu()
{
    if (!Main)
        return;
    // Parented to the window, so the filter is deleted with it.
    qApp->installEventFilter(new VideoMenuOpener(Main));
}
