/*
 * Draws two checkable title bars. placeTitles puts the first at the top and the second directly
 * below it when group 1 is open, or at the bottom when group 0 is. It reruns on resize, font
 * change and group change.
 */
#include "platform/RollupPanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QToolButton>

RollupPanel::RollupPanel(const QString &title0, const QString &title1, QWidget *parent) : QWidget(parent)
{
    const QString titles[2] = {title0, title1};
    for (int i = 0; i < 2; ++i) {
        auto *bar = new QToolButton(this);
        bar->setObjectName(QStringLiteral("卷帘菜单标题%1").arg(i + 1));
        bar->setText(titles[i]);
        bar->setCheckable(true);
        bar->setAutoRaise(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QToolButton::clicked, this, [this, i] {
            setOpenGroup(i);
            // A click toggles the button's check; when the group did not change, setOpenGroup
            // returns early, so this restores the checks.
            placeTitles(); // a click on the open title re-checks it
        });
        m_titles[i] = bar;
    }
    setAttribute(Qt::WA_StyledBackground);
    placeTitles();
}

int RollupPanel::titleBarHeight() const
{
    // Tall enough for the title font with a little air, never below 20.
    return qMax(20, QFontMetrics(font()).height() + 8);
}

void RollupPanel::setOpenGroup(int index)
{
    if (index == m_open)
        return;
    m_open = index;
    placeTitles();
    emit groupChanged(index);
}

QToolButton *RollupPanel::titleBar(int index) const
{
    return index == 0 || index == 1 ? m_titles[index] : nullptr;
}

void RollupPanel::resizeEvent(QResizeEvent *)
{
    placeTitles();
}

void RollupPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        placeTitles();
    QWidget::changeEvent(event);
}

void RollupPanel::placeTitles()
{
    const int t = titleBarHeight();
    m_titles[0]->setGeometry(0, 0, width(), t);
    // With height 300 and bar height 24, an open group 0 puts the second bar at y 276, and an open
    // group 1 puts it at y 24.
    if (m_open == 0)
        m_titles[1]->setGeometry(0, height() - t, width(), t);
    else if (m_open == 1)
        m_titles[1]->setGeometry(0, t, width(), t);
    // For any other index, the second bar keeps its place and neither bar is checked.
    for (int i = 0; i < 2; ++i)
        m_titles[i]->setChecked(i == m_open);
}
