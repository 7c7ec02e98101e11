// MainWindow against its definition: units, their settings, and the menu bar.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "platform/DropTarget.h"
#include "platform/OpenFileDialog.h"
#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"
#include "ui/MainWindow.h"

// Each test builds the window one of two ways: MainWindow({}) alone for what the definition sets
// up, or the fixture's start() for the shown, running program.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // A fresh fixture before every test function, and its reset in cleanup, keep one test's window
    // and config file out of the next. Tests that never call start() still get a fixture they do
    // not use.
    void init() { m_fixture = std::make_unique<ProgramFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // Qt Test runs units once per row that units_data adds; the same pairing holds for the other
    // _data functions.
    void units_data();
    void units();
    void typeSettings();
    void nonVisualUnits();
    void shownWindow();
    void menuTree();
    void itemsWithoutRoutineDoNothing_data();
    void itemsWithoutRoutineDoNothing();
    void aspectAndChannelItemsAreChoices_data();
    void aspectAndChannelItemsAreChoices();
    void shortcutsWorkAnywhere();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();

private:
    std::unique_ptr<ProgramFixture> m_fixture;
};

// Units as the window definition creates them; the layout is not run here, so
// the geometry is read from a window built without showing it.
void TestMainWindow::units_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");

    // The row tag doubles as the object name looked up in units. Names, parents and captions are
    // Chinese text, so they are read as UTF-8, while class names are Latin-1 to match
    // metaObject()->className().
    auto row = [](const char *name, const char *cls, const char *parent, QRect g, bool visible, const char *caption) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(cls) << QString::fromUtf8(parent) << g
                            << visible << QString::fromUtf8(caption);
    };
    // 452 = 620 − 168, so both lists and the panel start at the left edge of a 168 wide panel
    // inside the 620 wide client area. Only the playlist is marked visible; the tree view begins
    // hidden.
    row("超级列表框1", "QTreeWidget", "客户区", QRect(452, 45, 168, 315), true, "");
    row("树型框1", "QTreeWidget", "客户区", QRect(452, 22, 168, 314), false, "");
    row("卷帘菜单", "RollupPanel", "客户区", QRect(452, 1, 168, 359), true, "");
    // Five columns from 448 end at 452, the panel's first column, so the splitter and the panel
    // share one column.
    row("分隔条", "QPushButton", "客户区", QRect(448, 128, 5, 50), true, "");
    // 390 = 2 + 444 − 56: the time label's right edge meets the status label's right edge.
    row("标签_时间", "QLabel", "客户区", QRect(390, 288, 56, 16), true, "时间");
    row("标签_状态", "QLabel", "客户区", QRect(2, 288, 444, 16), true, "播放状态");
    row("按钮_打开", "QPushButton", "分组框", QRect(10, 33, 38, 20), true, "打开");
    row("按钮_停止", "QPushButton", "分组框", QRect(154, 33, 38, 20), true, "停止");
    row("按钮_暂停", "QPushButton", "分组框", QRect(106, 33, 38, 20), true, "暂停");
    row("按钮_播放", "QPushButton", "分组框", QRect(58, 33, 38, 20), true, "播放");
    row("标签_声道文字", "QLabel", "分组框", QRect(266, 33, 24, 20), true, "声道");
    row("标签_音量文字", "QLabel", "分组框", QRect(361, 33, 24, 20), true, "音量");
    row("滑块条_声道", "QSlider", "分组框", QRect(296, 33, 56, 20), true, "");
    row("滑块条_音量", "QSlider", "分组框", QRect(390, 33, 56, 20), true, "");
    row("进度滑块条", "QSlider", "分组框", QRect(3, 8, 440, 24), true, "");
    // 304 = 367 − 63 and 449 = 444 + 5: the group box hangs one pixel past the left and bottom
    // edges of the 620 × 367 client area.
    row("分组框", "QGroupBox", "客户区", QRect(-1, 304, 449, 64), true, "");
    // 287 = 367 − 80 leaves room below the video for the status row and the group box.
    row("播放器", "MediaPlayer", "客户区", QRect(2, 1, 444, 287), true, "");
}

void TestMainWindow::units()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(QString, caption);

    MainWindow window({}); // the definition alone: no routine is bound
    // findChild searches all descendants, so units inside 分组框 are found as well as direct children
    // of the window.
    auto *unit = window.findChild<QWidget *>(name);
    QVERIFY2(unit, qPrintable(name));
    // An exact class-name match: a subclass of the expected class would fail here.
    QCOMPARE(QString::fromLatin1(unit->metaObject()->className()), className);
    QCOMPARE(unit->parentWidget()->objectName(), parent);
    QCOMPARE(unit->geometry(), geometry);
    // The window is never shown, so isVisible() would be false for every unit. isVisibleTo the
    // parent reads only the unit's own hidden flag.
    QCOMPARE(unit->isVisibleTo(unit->parentWidget()), visible);
    // Captions are checked only for labels and push buttons; the caption column of the other rows
    // goes unread.
    if (auto *label = qobject_cast<QLabel *>(unit))
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QPushButton *>(unit))
        QCOMPARE(button->text(), caption);
}

void TestMainWindow::typeSettings()
{
    MainWindow w({});
    QCOMPARE(w.windowTitle(), QStringLiteral("Veko播放器V3.2"));

    // Sliders: minimum, maximum, position.
    QCOMPARE((QList<int>{w.滑块条_声道->minimum(), w.滑块条_声道->maximum(), w.滑块条_声道->value()}),
        (QList<int>{0, 20, 10}));
    // The volume slider starts at its maximum. The position slider below starts at 0 of 100, a
    // range that reading the media's duration later replaces.
    QCOMPARE((QList<int>{w.滑块条_音量->minimum(), w.滑块条_音量->maximum(), w.滑块条_音量->value()}),
        (QList<int>{0, 10, 10}));
    QCOMPARE(
        (QList<int>{w.进度滑块条->minimum(), w.进度滑块条->maximum(), w.进度滑块条->value()}), (QList<int>{0, 100, 0}));
    for (QSlider *s : {w.滑块条_声道, w.滑块条_音量, w.进度滑块条})
        QCOMPARE(s->orientation(), Qt::Horizontal);

    // The playlist: three columns, the first hidden at width 0.
    QTreeWidgetItem *header = w.超级列表框1->headerItem();
    // Column 0 holds the file address at width 0, which hides it. The two visible columns, 123 +
    // 40 = 163, fit inside the 168 wide panel.
    QCOMPARE(w.超级列表框1->columnCount(), 3);
    QCOMPARE(header->text(0), QStringLiteral("文件地址"));
    QCOMPARE(header->text(1), QStringLiteral("文件名称"));
    QCOMPARE(header->text(2), QStringLiteral("文件时长"));
    QCOMPARE(w.超级列表框1->header()->sectionSize(0), 0);
    QCOMPARE(w.超级列表框1->header()->sectionSize(1), 123);
    QCOMPARE(w.超级列表框1->header()->sectionSize(2), 40);

    // The tree view's one design-time item.
    QCOMPARE(w.树型框1->topLevelItemCount(), 1);
    QCOMPARE(w.树型框1->topLevelItem(0)->text(0), QStringLiteral("001"));
    // pixelSize() is -1 unless the font was set in pixels, so this also checks how the size was
    // set.
    QCOMPARE(w.树型框1->font().pixelSize(), 13);

    // Status and time labels: white on black, left and right aligned.
    for (QLabel *l : {w.标签_状态, w.标签_时间}) {
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(l->palette().color(QPalette::Window), QColor(Qt::black));
        // Without autoFillBackground the black Window colour would not be painted behind the white
        // text.
        QVERIFY(l->autoFillBackground());
    }
    // Only the horizontal bit is tested, so any vertical alignment flag may be set as well.
    QVERIFY(w.标签_状态->alignment() & Qt::AlignLeft);
    QVERIFY(w.标签_时间->alignment() & Qt::AlignRight);

    // The roll-up panel's two groups.
    QCOMPARE(w.卷帘菜单->titleBar(0)->text(), QStringLiteral("今日推荐"));
    QCOMPARE(w.卷帘菜单->titleBar(1)->text(), QStringLiteral("播放列表"));
    // The layout subtracts twice this height from the panel when it sizes the open group's view,
    // so it must be positive.
    QVERIFY(w.卷帘菜单->titleBarHeight() > 0);
    QCOMPARE(w.卷帘菜单->font().pixelSize(), 12);

    // 分组框 owns exactly its ten units, in the order of the definition.
    QStringList owned;
    // children() lists only direct children, in creation order. Unnamed children of the group box
    // are skipped, and the first name, 拖放对象, is not a widget.
    for (QObject *child : w.分组框->children())
        if (!child->objectName().isEmpty())
            owned << child->objectName();
    QCOMPARE(owned,
        (QStringList{"拖放对象", "按钮_打开", "按钮_停止", "按钮_暂停", "按钮_播放", "标签_声道文字", "标签_音量文字",
            "滑块条_声道", "滑块条_音量", "进度滑块条"}));

    // Labels and the group box take no focus; buttons and sliders do.
    QCOMPARE(w.标签_状态->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.分组框->focusPolicy(), Qt::NoFocus);
    QVERIFY(w.按钮_播放->focusPolicy() != Qt::NoFocus);
    QVERIFY(w.进度滑块条->focusPolicy() != Qt::NoFocus);
}

void TestMainWindow::nonVisualUnits()
{
    MainWindow w({});
    // All three timers exist with interval 0 and none is running in a window built from the
    // definition alone.
    for (QTimer *t : {w.实时时钟, w.缓冲时钟, w.播放时钟}) {
        QVERIFY(t);
        QCOMPARE(t->interval(), 0);
        QVERIFY(!t->isActive());
    }
    QCOMPARE(w.实时时钟->objectName(), QStringLiteral("实时时钟"));
    QCOMPARE(w.缓冲时钟->objectName(), QStringLiteral("缓冲时钟"));
    QCOMPARE(w.播放时钟->objectName(), QStringLiteral("播放时钟"));
    // The drop target and the open dialog are looked up by both type and name.
    QVERIFY(w.findChild<DropTarget *>(QStringLiteral("拖放对象")));
    QVERIFY(w.findChild<OpenFileDialog *>(QStringLiteral("打开对话框")));
}

void TestMainWindow::shownWindow()
{
    // start() shows the window with its routines bound and waits for it.
    MainWindow *w = m_fixture->start();
    // The client area the definition is drawn for, inside the menu bar.
    QCOMPARE(w->clientArea()->size(), QSize(620, 367));
    // The stay-on-top flag matches the 总在最前 item, which menuTree expects to be checked.
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w->windowTitle(), QStringLiteral("Veko播放器v3.2"));
}

namespace {
// One action flattened into a row: level 0 is the menu bar, 1 a menu's item, 2 a submenu's item.
struct MenuRow {
    int level;
    QString caption;
    bool visible;
    bool checked;
    QString shortcut;
};

// Depth-first, so each submenu's items follow the item that opens it. Separators are recorded with
// the caption "-", and shortcuts in the portable form such as "Ctrl+O".
void collect(QMenu *menu, int level, QList<MenuRow> &rows)
{
    for (QAction *a : menu->actions()) {
        const QString caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        rows.append({level, caption, a->isVisible(), a->isChecked(), a->shortcut().toString()});
        if (a->menu())
            collect(a->menu(), level + 1, rows);
    }
}
} // namespace

void TestMainWindow::menuTree()
{
    MainWindow w({});
    QList<MenuRow> rows;
    for (QAction *top : w.menuBar()->actions()) {
        // Menu-bar entries are recorded with an empty shortcut, and only their menus are walked.
        rows.append({0, top->text(), top->isVisible(), top->isChecked(), QString()});
        collect(top->menu(), 1, rows);
    }
    QList<MenuRow> expected = {
        {0, "播  放(&P)", true, false, ""},
        {1, "播放文件(&O)", true, false, "Ctrl+O"},
        {1, "播放网址(&U)", true, false, "Ctrl+U"},
        {1, "播放CD/VCD/DVD", true, false, ""},
        {1, "-", true, false, ""},
        {1, "历史1", false, false, ""},
        {1, "历史2", false, false, ""},
        {1, "历史3", false, false, ""},
        {1, "历史4", false, false, ""},
        {1, "历史5", false, false, ""},
        {1, "-", true, false, ""},
        {1, "清空历史记录", true, false, ""},
        {1, "-", true, false, ""},
        {1, "退  出", true, false, "Ctrl+Q"},
        {0, "显 示(&V)", true, false, ""},
        {1, "更换皮肤", true, false, ""},
    };
    // Nine hidden level-2 items with empty captions follow 更换皮肤, forming its submenu.
    for (int i = 0; i < 9; ++i)
        expected.append({2, "", false, false, ""});
    expected += QList<MenuRow>{
        {1, "默认比例", true, true, ""},
        {1, "标准显示器(4:3)", true, false, ""},
        {1, "宽屏显示器(16:9)", true, false, ""},
        {1, "-", true, false, ""},
        {1, "影片列表", true, true, ""},
        {1, "总在最前", true, true, ""},
        {1, "全屏播放", true, false, ""},
        {0, "DVD导航", true, false, ""},
        {1, "DVD根菜单", true, false, ""},
        {1, "DVD章节选择", true, false, ""},
    };
    // Twenty visible level-2 items with empty captions follow DVD章节选择.
    for (int i = 0; i < 20; ++i)
        expected.append({2, "", true, false, ""});
    expected += QList<MenuRow>{
        {1, "DVD声道选择", true, false, ""},
        {2, "左声道", true, false, ""},
        {2, "右声道", true, false, ""},
        {2, "立体声", true, false, ""},
        {0, "关 于(&S)", true, false, ""},
        {1, "检查更新", true, false, ""},
        {1, "关于Veko", true, false, ""},
    };
    // The sizes are compared first so that the indexed loop cannot read past either list.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Each message names the row index and the expected caption, so a failure points at one
        // menu item.
        const QString where = QStringLiteral("row %1 (%2)").arg(i).arg(expected[i].caption);
        QVERIFY2(rows[i].level == expected[i].level, qPrintable(where));
        QVERIFY2(rows[i].caption == expected[i].caption, qPrintable(where + " got " + rows[i].caption));
        QVERIFY2(rows[i].visible == expected[i].visible, qPrintable(where));
        QVERIFY2(rows[i].checked == expected[i].checked, qPrintable(where));
        QVERIFY2(rows[i].shortcut == expected[i].shortcut, qPrintable(where));
    }
}

void TestMainWindow::itemsWithoutRoutineDoNothing_data()
{
    QTest::addColumn<QString>("item");
    // The chapter items do nothing while no media with chapters plays.
    for (const char *name : {"DVD根菜单", "章节1", "章节20"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestMainWindow::itemsWithoutRoutineDoNothing()
{
    QFETCH(QString, item);
    MainWindow *w = m_fixture->start();
    QAction *action = w->menuItem(item);
    QVERIFY(action);
    // The checked state and the config file's bytes are taken before the trigger, so any change
    // the item makes shows below.
    const bool checked = action->isChecked();
    const QByteArray config = m_fixture->readConfig();
    action->trigger();
    // Lets queued handlers run before the comparisons.
    QCoreApplication::processEvents();
    QCOMPARE(action->isChecked(), checked);
    QVERIFY(w->isVisible());
    QCOMPARE(m_fixture->readConfig(), config);
}

void TestMainWindow::aspectAndChannelItemsAreChoices_data()
{
    // The whole group goes with each item so the test can check that exactly one item of the group
    // is checked.
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<QString>("item");
    const QStringList shapes{"默认比例", "标准显示器", "宽屏显示器"};
    const QStringList channels{"左声道", "右声道", "立体声"};
    for (const QString &item : shapes)
        QTest::newRow(qPrintable(item)) << shapes << item;
    for (const QString &item : channels)
        QTest::newRow(qPrintable(item)) << channels << item;
}

void TestMainWindow::aspectAndChannelItemsAreChoices()
{
    QFETCH(QStringList, group);
    QFETCH(QString, item);
    MainWindow *w = m_fixture->start();
    const QByteArray config = m_fixture->readConfig();
    // Twice: choosing the checked item again keeps it checked.
    for (int i = 0; i < 2; ++i) {
        w->menuItem(item)->trigger();
        QCoreApplication::processEvents();
        for (const QString &other : group)
            QVERIFY2(w->menuItem(other)->isChecked() == (other == item), qPrintable(other));
    }
    // The else branch covers 默认比例 and all three channel items, so choosing a channel must leave
    // the aspect override at 0.0.
    const double ratio = w->播放器->aspectOverride();
    if (item == QStringLiteral("标准显示器"))
        QCOMPARE(ratio, 4.0 / 3.0);
    else if (item == QStringLiteral("宽屏显示器"))
        QCOMPARE(ratio, 16.0 / 9.0);
    else
        QCOMPARE(ratio, 0.0);
    // Not saved.
    QCOMPARE(m_fixture->readConfig(), config);
}

void TestMainWindow::shortcutsWorkAnywhere()
{
    MainWindow *w = m_fixture->start();
    // Both shortcuts belong to the window, not to the menu: they work while
    // the focus is on any unit.
    QCOMPARE(w->menuItem(QStringLiteral("播放文件"))->shortcutContext(), Qt::WindowShortcut);
    QCOMPARE(w->menuItem(QStringLiteral("播放网址"))->shortcutContext(), Qt::WindowShortcut);
    // The menu actions are also added to the window itself, so their shortcuts do not depend on
    // the menu being open.
    QVERIFY(w->actions().contains(w->menuItem(QStringLiteral("播放文件"))));
    QVERIFY(w->actions().contains(w->menuItem(QStringLiteral("播放网址"))));

    // Window shortcuts need the window active (a real X server activates
    // it asynchronously).
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->进度滑块条->setFocus();
    // The focus change is polled because it waits on window activation.
    QTRY_VERIFY(w->进度滑块条->hasFocus());
    QSignalSpy spy(w->menuItem(QStringLiteral("播放文件")), &QAction::triggered);
    // The dialog that Ctrl+O opens is closed as soon as it shows.
    ModalAnswer dialog(
        ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")), [](QWidget *modal) { modal->close(); });
    // The key goes to the slider, not the menu, so this proves the shortcut is resolved at window
    // level.
    QTest::keyClick(w->进度滑块条, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(spy.count(), 1);
    // Shows that Ctrl+O really opened the file dialog, not only that the action fired.
    QVERIFY(dialog.answered());
}

void TestMainWindow::exitEndsTheProgram_data()
{
    QTest::addColumn<bool>("byShortcut");
    QTest::newRow("menu item") << false;
    QTest::newRow("Ctrl+Q, focus on a unit") << true;
}

void TestMainWindow::exitEndsTheProgram()
{
    QFETCH(bool, byShortcut);
    // QPointer turns null once the object is deleted, which lets the test see the window and the
    // player go away without a dangling pointer.
    QPointer<MainWindow> w = m_fixture->start();
    QPointer<MediaPlayer> player = w->播放器;
    if (byShortcut) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->进度滑块条->setFocus();
        QTest::keyClick(w->进度滑块条, Qt::Key_Q, Qt::ControlModifier);
    } else {
        ProgramFixture::choose(w->menuItem(QStringLiteral("退出")));
    }
    // As when the window is closed: the player is shut down with it, and no
    // window is left, which ends the program's event loop.
    QTRY_VERIFY(w.isNull());
    QVERIFY(player.isNull());
    // Every top-level widget left over must be hidden.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
