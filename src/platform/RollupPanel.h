// A roll-up (accordion) panel of two groups. It draws only the group title
// bars; the content of the open group is a sibling widget that the window's
// layout places over the panel's content area.
#pragma once

#include <QWidget>

class QToolButton;

class RollupPanel : public QWidget {
    Q_OBJECT
public:
    RollupPanel(const QString &title0, const QString &title1, QWidget *parent = nullptr);

    // Height of one group title bar in pixels.
    int titleBarHeight() const;
    // Index of the open group: 0 or 1 (other values are kept but show nothing new).
    int openGroup() const { return m_open; }
    // Opens a group; raises groupChanged when the index changes.
    void setOpenGroup(int index);
    QToolButton *titleBar(int index) const;

signals:
    void groupChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeTitles();

    QToolButton *m_titles[2];
    int m_open = 1;
};
