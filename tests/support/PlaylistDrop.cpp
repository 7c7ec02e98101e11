/*
 * Imitates a file manager's drag by sending a drag-enter and a drop event with URL mime data
 * straight to the window, and plays a dropped entry by clicking and then double-clicking its row
 * in the playlist tree.
 */
#include "PlaylistDrop.h"

#include "ProgramFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

#include "ui/MainWindow.h"

bool dropOnWindow(MainWindow *w, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(120, 90);
    const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // A window that refuses the enter never gets the drop, as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

bool playFromPlaylist(MainWindow *w, const QUrl &url)
{
    QTreeWidget *list = w->超级列表框1;
    const int before = list->topLevelItemCount();
    if (!dropOnWindow(w, {url}) || !QTest::qWaitFor([&] { return list->topLevelItemCount() == before + 1; }))
        return false;
    // The new entry is expected as the row right after the previous last one.
    QTreeWidgetItem *row = list->topLevelItem(before);
    // A long list scrolls; the row is clicked where it is shown.
    list->scrollToItem(row);
    const QPoint at = list->visualItemRect(row).center();
    // A row still outside the viewport after scrolling gives false instead of a click that would
    // land elsewhere.
    if (!list->viewport()->rect().contains(at))
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}
