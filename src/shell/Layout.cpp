#include "shell/Layout.h"

#include <QAction>
#include <QGroupBox>
#include <QMenuBar>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"

#include <algorithm>
#include <cmath>

namespace {

// Every computed value is worked out in double precision and truncated
// towards zero when it is written to a unit.
int trunc(double v)
{
    return int(v);
}

void setLeft(QWidget *w, double v)
{
    w->move(trunc(v), w->y());
}
void setTop(QWidget *w, double v)
{
    w->move(w->x(), trunc(v));
}
void setWidth(QWidget *w, double v)
{
    w->resize(trunc(v), w->height());
}
void setHeight(QWidget *w, double v)
{
    w->resize(w->width(), trunc(v));
}

// Units keep the geometry the layout gave them, even a zero or negative size
// (Qt shows such a unit as empty).
double left(const QWidget *w)
{
    return w->x();
}
double top(const QWidget *w)
{
    return w->y();
}
double width(const QWidget *w)
{
    return w->width();
}
double height(const QWidget *w)
{
    return w->height();
}

void layoutContentViews(MainWindow *m, double T)
{
    RollupPanel *panel = m->卷帘菜单;
    setLeft(m->树型框1, left(panel));
    setTop(m->树型框1, top(panel) + T - 1);
    setHeight(m->树型框1, height(panel) - 2 * T + 2);
    setTop(m->超级列表框1, top(panel) + 2 * T - 1);
    setHeight(m->超级列表框1, height(panel) - 2 * T + 2);
}

void layoutStatusAndControls(MainWindow *m)
{
    QWidget *P = m->播放器;
    setLeft(m->标签_状态, left(P));
    setTop(m->标签_状态, top(P) + height(P));
    setWidth(m->标签_状态, width(P));
    setLeft(m->标签_时间, left(P) + width(P) - width(m->标签_时间));
    setTop(m->标签_时间, top(m->标签_状态));
    setWidth(m->进度滑块条, width(m->分组框) - 11);
    setLeft(m->滑块条_音量, width(m->分组框) - width(m->滑块条_音量) - 3);
    setLeft(m->标签_音量文字, left(m->滑块条_音量) - width(m->标签_音量文字));
    setLeft(m->滑块条_声道, left(m->标签_音量文字) - width(m->滑块条_声道));
    setLeft(m->标签_声道文字, left(m->滑块条_声道) - width(m->标签_声道文字));
}

// Keeps the window from being made smaller than MinimumClientSize. Setting
// it may resize the window, which lays it out (again) from inside this call.
void keepMinimumSize(MainWindow *m)
{
    const QSize client = MinimumClientSize(m);
    const int menuHeight = m->menuWidget() ? m->menuWidget()->sizeHint().height() : 0;
    const QSize outer(client.width(), client.height() + menuHeight);
    if (m->minimumSize() != outer)
        m->setMinimumSize(outer);
}

} // namespace

QSize MinimumClientSize(MainWindow *m)
{
    // The rules of LayoutMainWindow, solved for the client size at which
    // neighbouring units stop lying over each other, in the wider of its two
    // arrangements (the playlist panel shown; hidden, it lies outside).
    const QWidget *P = m->播放器;
    const QWidget *splitter = m->分隔条;
    const QWidget *group = m->分组框;
    const double R = width(m->卷帘菜单);
    const double T = m->卷帘菜单->titleBarHeight();

    // Width. In the group box the buttons keep their places from the left
    // while the audio sliders and their labels are placed from its right
    // edge: they must start where the rightmost button ends.
    double buttonsRight = 0;
    for (const QWidget *b : {m->按钮_打开, m->按钮_播放, m->按钮_暂停, m->按钮_停止})
        buttonsRight = std::max(buttonsRight, left(b) + width(b));
    const double audioWidth
        = 3 + width(m->滑块条_音量) + width(m->标签_音量文字) + width(m->滑块条_声道) + width(m->标签_声道文字);
    // The group's width is left(P) + width(P) + 3, and with the panel shown
    // width(P) = W − R − left(P) − width(splitter).
    const double W = buttonsRight + audioWidth - 3 + R + width(splitter);

    // Height. The splitter, centred at (H − 20) / 2, ends above the group
    // box, whose top is top(P) + H − height(group): H ≥ the bound below.
    // The video area keeps a height of at least 0 and the panel room for
    // its two title bars.
    const double aboveGroup = height(splitter) + 2 * height(group) - 2 * top(P) - 20;
    const double H = std::max({aboveGroup, height(group) + height(m->标签_状态), 2 * T + 2});
    return QSize(int(std::ceil(W)), int(std::ceil(H)));
}

void LayoutMainWindow()
{
    MainWindow *m = Main;
    if (!m)
        return;
    keepMinimumSize(m);
    const double W = m->clientWidth();
    const double H = m->clientHeight();
    const double R = width(m->卷帘菜单);
    const double T = m->卷帘菜单->titleBarHeight();
    QWidget *P = m->播放器;
    QWidget *splitter = m->分隔条;
    QWidget *group = m->分组框;
    RollupPanel *panel = m->卷帘菜单;

    setLeft(P, 2);
    setTop(P, 1);
    if (State.PlaylistPanelShown == 1) {
        setWidth(P, W - R - left(P) - width(splitter));
        setHeight(P, H - height(group) - height(m->标签_状态));
        setLeft(splitter, left(P) + width(P) + 1);
        setTop(splitter, (H - 20) / 2 - height(splitter) / 2);
        setLeft(group, -1);
        setTop(group, top(P) + height(P) + height(m->标签_状态));
        setWidth(group, left(P) + width(P) + 3);
        setLeft(panel, left(P) + width(P) + width(splitter));
        setTop(panel, top(P));
        setHeight(panel, H - 2);
        layoutContentViews(m, T);
    } else {
        setWidth(P, W - width(splitter) - left(P));
        setHeight(P, H - height(group) - height(m->标签_状态));
        setLeft(panel, left(P) + width(P) + width(splitter));
        setTop(panel, top(P));
        setHeight(panel, H - 2);
        layoutContentViews(m, T);
        setLeft(splitter, left(P) + width(P) + 1);
        setTop(splitter, (H - 20) / 2 - height(splitter) / 2);
        setLeft(group, -1);
        setTop(group, top(P) + height(P) + height(m->标签_状态));
        setWidth(group, left(P) + width(P) + 3);
    }
    layoutStatusAndControls(m);
    RollupGroupChanged();
}

void TogglePlaylistPanel()
{
    MainWindow *m = Main;
    if (!m)
        return;
    const int W = m->clientWidth();
    if (m->卷帘菜单->x() < W) {
        State.PlaylistPanelShown = 0;
        m->menuItem(QStringLiteral("影片列表"))->setChecked(false);
        WriteSetting(QStringLiteral("Program"), QStringLiteral("Playerlist"), QStringLiteral("0"));
    } else {
        State.PlaylistPanelShown = 1;
        m->menuItem(QStringLiteral("影片列表"))->setChecked(true);
        WriteSetting(QStringLiteral("Program"), QStringLiteral("Playerlist"), QStringLiteral("1"));
    }
    LayoutMainWindow();
}

void RollupGroupChanged(int)
{
    MainWindow *m = Main;
    if (!m)
        return;
    RollupPanel *panel = m->卷帘菜单;
    const double T = panel->titleBarHeight();
    switch (panel->openGroup()) {
    case 0:
        m->超级列表框1->hide();
        setLeft(m->树型框1, left(panel));
        setTop(m->树型框1, top(panel) + T - 1);
        setHeight(m->树型框1, height(panel) - 2 * T + 2);
        m->树型框1->show();
        break;
    case 1:
        m->树型框1->hide();
        setLeft(m->超级列表框1, left(panel));
        setTop(m->超级列表框1, top(panel) + 2 * T - 1);
        setHeight(m->超级列表框1, height(panel) - 2 * T + 2);
        m->超级列表框1->show();
        break;
    default:
        break;
    }
}
