// The arithmetic layout of the main window, the playlist panel toggle and the
// roll-up panel's groups; the view options of the menu bar.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "ProgramFixture.h"
#include "platform/RollupPanel.h"
#include "platform/WindowOnTop.h"
#include "platform/player/MediaPlayer.h"
#include "shell/Layout.h"
#include "shell/ProgramState.h"
#include "shell/ViewOptions.h"
#include "ui/MainWindow.h"

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fixture = std::make_unique<ProgramFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void arrangement_data();
    void arrangement();
    void toggleBySplitterAndMenu();
    void toggleDecidesByPanelPosition();
    void openGroup();
    void alwaysOnTopDoubleToggle();
    void fullScreen();
    void tooSmallForThePanel();
    void smallestWindow_data();
    void smallestWindow();

private:
    // Resizes the client area to w × h and waits for the layout it triggers.
    void setClientSize(MainWindow *m, int w, int h);
    std::unique_ptr<ProgramFixture> m_fixture;
};

void TestLayout::setClientSize(MainWindow *m, int w, int h)
{
    const int extra = m->height() - m->clientHeight();
    m->resize(w, h + extra);
    QTRY_COMPARE(m->clientArea()->size(), QSize(w, h));
    QCoreApplication::processEvents();
}

void TestLayout::arrangement_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<bool>("shown");
    for (bool shown : {true, false}) {
        const char *s = shown ? "shown" : "hidden";
        QTest::addRow("defined window, %s", s) << 620 << 367 << shown;
        QTest::addRow("wide, %s", s) << 1200 << 700 << shown;
        QTest::addRow("odd height, %s", s) << 801 << 500 << shown;
    }
}

// Expected values worked out from the layout's rules for R 168, SW 5, SH 50,
// GH 64, LH 16, TW 56, VW 56, VLW 24, BW 56, BLW 24.
void TestLayout::arrangement()
{
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(bool, shown);
    m_fixture->writeConfig(shown ? "[Program]\nPlayerlist=1\n" : "[Program]\nPlayerlist=0\n");
    MainWindow *m = m_fixture->start();
    setClientSize(m, W, H);

    const int T = m->卷帘菜单->titleBarHeight();
    const int videoW = shown ? W - 175 : W - 7;
    QCOMPARE(m->播放器->geometry(), QRect(2, 1, videoW, H - 80));
    QCOMPARE(m->分隔条->geometry(), QRect(2 + videoW + 1, int((H - 20) / 2.0 - 25), 5, 50));
    QCOMPARE(m->分组框->geometry(), QRect(-1, H - 63, videoW + 5, 64));
    QCOMPARE(m->卷帘菜单->geometry(), QRect(shown ? W - 168 : W, 1, 168, H - 2));
    QCOMPARE(m->标签_状态->geometry(), QRect(2, H - 79, videoW, 16));
    QCOMPARE(m->标签_时间->geometry(), QRect(2 + videoW - 56, H - 79, 56, 16));
    const int groupW = videoW + 5;
    QCOMPARE(m->进度滑块条->geometry(), QRect(3, 8, groupW - 11, 24));
    QCOMPARE(m->滑块条_音量->x(), groupW - 59);
    QCOMPARE(m->标签_音量文字->x(), groupW - 83);
    QCOMPARE(m->滑块条_声道->x(), groupW - 139);
    QCOMPARE(m->标签_声道文字->x(), groupW - 163);
    // The buttons keep their defined places.
    QCOMPARE(m->按钮_打开->pos(), QPoint(10, 33));
    QCOMPARE(m->按钮_停止->pos(), QPoint(154, 33));
    // The open group's content lies over the panel.
    QCOMPARE(m->卷帘菜单->openGroup(), 1);
    QCOMPARE(m->超级列表框1->geometry(), QRect(m->卷帘菜单->x(), 1 + 2 * T - 1, 168, H - 2 - 2 * T + 2));
    QVERIFY(m->超级列表框1->isVisible());
    QVERIFY(!m->树型框1->isVisible());
    // The panel is in view exactly when it is shown.
    QCOMPARE(m->卷帘菜单->x() < m->clientWidth(), shown);
}

void TestLayout::toggleBySplitterAndMenu()
{
    MainWindow *m = m_fixture->start();
    setClientSize(m, 620, 367);
    QCOMPARE(m->分隔条->y(), 148); // (367 − 20) / 2 − 50 / 2 = 148.5, truncated
    QVERIFY(m->卷帘菜单->x() >= m->clientWidth());

    QTest::mouseClick(m->分隔条, Qt::LeftButton);
    QCOMPARE(State.PlaylistPanelShown, 1);
    QVERIFY(m->menuItem(QStringLiteral("影片列表"))->isChecked());
    QCOMPARE(m->卷帘菜单->x(), 620 - 168);
    QVERIFY(m_fixture->readConfig().contains("Playerlist=1"));

    m->menuItem(QStringLiteral("影片列表"))->trigger();
    QCOMPARE(State.PlaylistPanelShown, 0);
    QVERIFY(!m->menuItem(QStringLiteral("影片列表"))->isChecked());
    QCOMPARE(m->卷帘菜单->x(), 620);
    QVERIFY(m_fixture->readConfig().contains("Playerlist=0"));

    // Every toggle writes the key, even when the file already holds the value.
    m_fixture->writeConfig("[Program]\nPlayerlist=1\n");
    QTest::mouseClick(m->分隔条, Qt::LeftButton);
    QCOMPARE(m_fixture->readConfig(), QByteArray("[Program]\nPlayerlist=1\n"));
    QFile::remove(m_fixture->configPath());
    QTest::mouseClick(m->分隔条, Qt::LeftButton);
    QVERIFY(m_fixture->readConfig().contains("Playerlist=0"));
}

void TestLayout::toggleDecidesByPanelPosition()
{
    m_fixture->writeConfig("[Program]\nPlayerlist=1\n");
    MainWindow *m = m_fixture->start();
    // The window is laid out hidden although the stored state says shown.
    State.PlaylistPanelShown = 0;
    LayoutMainWindow();
    State.PlaylistPanelShown = 1;
    QVERIFY(m->卷帘菜单->x() >= m->clientWidth());
    QTest::mouseClick(m->分隔条, Qt::LeftButton);
    QCOMPARE(State.PlaylistPanelShown, 1);
    QVERIFY(m->卷帘菜单->x() < m->clientWidth());
    QVERIFY(m_fixture->readConfig().contains("Playerlist=1"));
}

void TestLayout::openGroup()
{
    m_fixture->writeConfig("[Program]\nPlayerlist=1\n");
    MainWindow *m = m_fixture->start();
    const int T = m->卷帘菜单->titleBarHeight();
    const QRect panel = m->卷帘菜单->geometry();

    QTest::mouseClick(m->卷帘菜单->titleBar(0), Qt::LeftButton);
    QCOMPARE(m->卷帘菜单->openGroup(), 0);
    QVERIFY(m->树型框1->isVisible());
    QVERIFY(!m->超级列表框1->isVisible());
    QCOMPARE(m->树型框1->geometry(), QRect(panel.x(), panel.y() + T - 1, 168, panel.height() - 2 * T + 2));

    QTest::mouseClick(m->卷帘菜单->titleBar(1), Qt::LeftButton);
    QCOMPARE(m->卷帘菜单->openGroup(), 1);
    QVERIFY(!m->树型框1->isVisible());
    QVERIFY(m->超级列表框1->isVisible());

    // Any other index leaves both views as they were.
    m->卷帘菜单->setOpenGroup(5);
    QVERIFY(!m->树型框1->isVisible());
    QVERIFY(m->超级列表框1->isVisible());
    LayoutMainWindow();
    QVERIFY(m->超级列表框1->isVisible());
}

void TestLayout::alwaysOnTopDoubleToggle()
{
    MainWindow *m = m_fixture->start();
    QAction *item = m->menuItem(QStringLiteral("总在最前"));
    QVERIFY(item->isChecked());
    QVERIFY(IsAlwaysOnTop(m));

    item->trigger(); // the mark is set: the window leaves the top, the mark goes
    QVERIFY(!item->isChecked());
    QVERIFY(!IsAlwaysOnTop(m));
    QVERIFY(m->isVisible());

    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(IsAlwaysOnTop(m));
    QVERIFY(m->isVisible());
}

void TestLayout::fullScreen()
{
    MainWindow *m = m_fixture->start();
    MediaPlayer *player = m->播放器;
    QVERIFY(!player->fullScreen());

    // A double-click on the video enters full screen.
    QSignalSpy clicks(player, &MediaPlayer::DoubleClick);
    QTest::mouseDClick(player, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(player->fullScreen());
    // The handler, run again while in full screen, changes nothing.
    FullScreenOnDoubleClick(20, 30, 0);
    QVERIFY(player->fullScreen());

    player->setFullScreen(false);
    m->menuItem(QStringLiteral("全屏播放"))->trigger();
    QVERIFY(player->fullScreen());
    m->menuItem(QStringLiteral("全屏播放"))->trigger();
    QVERIFY(player->fullScreen());
    player->setFullScreen(false);
    QVERIFY(!player->fullScreen());
}

void TestLayout::tooSmallForThePanel()
{
    m_fixture->writeConfig("[Program]\nPlayerlist=1\n");
    MainWindow *m = m_fixture->start();
    // The window cannot be made this small (see smallestWindow); the layout
    // still follows its rules on a client area of any size.
    m->clientArea()->resize(150, 60);
    QCOMPARE(m->clientArea()->size(), QSize(150, 60));
    // W − 175 and H − 80 are negative: the units take them as empty sizes and
    // the later steps build on what the units hold.
    QCOMPARE(m->播放器->size(), QSize(0, 0));
    QCOMPARE(m->分隔条->x(), 3);
    QCOMPARE(m->分组框->geometry(), QRect(-1, 17, 5, 64));
    QCOMPARE(m->卷帘菜单->x(), 7);
    QCOMPARE(m->卷帘菜单->height(), 58);
    QVERIFY(m->isVisible());
}

void TestLayout::smallestWindow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QSize>("requested"); // client size asked for
    for (bool shown : {true, false}) {
        const char *s = shown ? "shown" : "hidden";
        QTest::addRow("300 x 200, %s", s) << shown << QSize(300, 200);
        QTest::addRow("1 x 1, %s", s) << shown << QSize(1, 1);
        QTest::addRow("narrow and high, %s", s) << shown << QSize(100, 700);
    }
}

namespace {
// Pairs of units, all children of one parent, that lie over each other.
QStringList overlaps(const QList<QWidget *> &units)
{
    QStringList found;
    for (int i = 0; i < units.size(); ++i)
        for (int j = i + 1; j < units.size(); ++j)
            if (units[i]->geometry().intersects(units[j]->geometry()))
                found << units[i]->objectName() + QStringLiteral("/") + units[j]->objectName();
    return found;
}
} // namespace

void TestLayout::smallestWindow()
{
    QFETCH(bool, shown);
    QFETCH(QSize, requested);
    m_fixture->writeConfig(shown ? "[Program]\nPlayerlist=1\n" : "[Program]\nPlayerlist=0\n");
    MainWindow *m = m_fixture->start();
    // Worked out from the layout's rules and the units' sizes (see
    // arrangement): the buttons end at 192 and the audio units take
    // 3 + 56 + 24 + 56 + 24 from the right edge of a group box W − 170 wide
    // with the panel shown; the splitter, 50 high and centred at (H − 20) / 2,
    // ends above the group box at H − 63.
    const QSize minimum(192 + 163 + 170, 156);
    QCOMPARE(MinimumClientSize(m), minimum);

    const int extra = m->height() - m->clientHeight();
    m->resize(requested.width(), requested.height() + extra);
    QTRY_COMPARE(m->clientArea()->size(), requested.expandedTo(minimum));
    QVERIFY(m->isVisible());

    const QStringList inGroup = overlaps({m->按钮_打开, m->按钮_播放, m->按钮_暂停, m->按钮_停止, m->标签_声道文字,
        m->滑块条_声道, m->标签_音量文字, m->滑块条_音量, m->进度滑块条});
    QVERIFY2(inGroup.isEmpty(), qPrintable(inGroup.join(QStringLiteral(", "))));
    QList<QWidget *> inClient = {m->播放器, m->标签_状态, m->分组框, m->分隔条};
    if (shown)
        inClient << m->卷帘菜单;
    QStringList found = overlaps(inClient);
    // The splitter's last column is the panel's first, as the layout's rules
    // place them at any size.
    found.removeAll(QStringLiteral("分隔条/卷帘菜单"));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
    QVERIFY(m->播放器->height() > 0);

    if (shown) {
        // One pixel narrower and the audio units would reach the buttons.
        m->clientArea()->resize(minimum.width() - 1, minimum.height());
        QVERIFY(m->标签_声道文字->geometry().intersects(m->按钮_停止->geometry()));
    }
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
