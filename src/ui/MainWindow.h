// MainWindow: the program's start window, built from the definition in
// MainWindowDef.cpp (units) and MainMenuDef.cpp (menu bar). The members carry
// the units' names; each unit's objectName is the same name.
#pragma once

#include <QHash>
#include <QMainWindow>

#include "ui/Routines.h"

class DropTarget;
class MediaPlayer;
class OpenFileDialog;
class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;
class RollupPanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window and its units and binds their events to the
    // routines of the table. Not shown yet.
    explicit MainWindow(RoutineTable routines);
    ~MainWindow() override;

    // The window's created event (InitMainWindow), raised once by its creator
    // after the window is known to the program.
    void raiseCreated();

    // Units, in the order of the definition.
    DropTarget *拖放对象 = nullptr;
    QTreeWidget *超级列表框1 = nullptr;
    QTreeWidget *树型框1 = nullptr;
    RollupPanel *卷帘菜单 = nullptr;
    QTimer *播放时钟 = nullptr;
    QTimer *缓冲时钟 = nullptr;
    QPushButton *分隔条 = nullptr;
    QLabel *标签_时间 = nullptr;
    QLabel *标签_状态 = nullptr;
    QPushButton *按钮_打开 = nullptr;
    QPushButton *按钮_停止 = nullptr;
    QPushButton *按钮_暂停 = nullptr;
    QPushButton *按钮_播放 = nullptr;
    QLabel *标签_声道文字 = nullptr;
    QLabel *标签_音量文字 = nullptr;
    QSlider *滑块条_声道 = nullptr;
    QSlider *滑块条_音量 = nullptr;
    QSlider *进度滑块条 = nullptr;
    QGroupBox *分组框 = nullptr;
    QTimer *实时时钟 = nullptr;
    OpenFileDialog *打开对话框 = nullptr;
    MediaPlayer *播放器 = nullptr;

    // Menu items by name (see MainMenuDef.cpp), and the numbered families.
    QAction *menuItem(const QString &name) const { return m_menuItems.value(name); }
    QAction *历史[5] = {};
    QAction *皮肤[9] = {};

    // The client area of the window (inside the menu bar).
    QWidget *clientArea() const { return centralWidget(); }
    int clientWidth() const;
    int clientHeight() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createUnits();
    void createMenuBar();
    void bindEvents();
    // Runs a routine of the table with the event's arguments. The handler is
    // copied first: the routine may destroy this window, and its table with it.
    template <class... Params, class... Args>
    void run(std::function<void(Params...)> RoutineTable::*routine, Args &&...args)
    {
        const std::function<void(Params...)> handler = m_routines.*routine;
        if (handler)
            handler(std::forward<Args>(args)...);
    }

    RoutineTable m_routines;
    QHash<QString, QAction *> m_menuItems;
    bool m_shutDown = false;
};
