/*
 * Filters the view's viewport events to run a private row drag. A left press on a selected row
 * records where it happened; moving past the drag distance starts a move-only drag whose data
 * names this process and view. Enter, move and drop are accepted only for such data, and a drop
 * emits the row the selection should stand before. The view is held by a QPointer, so once it is
 * gone the filter handles nothing.
 */
#include "platform/ListRowDrag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

namespace {

const QString kFormat = QStringLiteral("application/x-veko-list-rows");

QByteArray tokenOf(const QAbstractItemView *view)
{
    // Process id, a colon, then the view's address in hex (pid 4242 and address 0x7f00 give
    // "4242:7f00"), so a drag from another process or another view never matches.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':'
        + QByteArray::number(reinterpret_cast<quintptr>(view), 16);
}

} // namespace

ListRowDrag::ListRowDrag(QAbstractItemView *view) : QObject(view), m_view(view)
{
    // Pressing on a selection keeps it (for the drag) until the release.
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // Lets DragEnter, DragMove and Drop reach the viewport, where the filter below takes them.
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

QMimeData *ListRowDrag::mimeDataFor(const QAbstractItemView *view)
{
    auto *data = new QMimeData;
    data->setData(kFormat, tokenOf(view));
    return data;
}

bool ListRowDrag::isOwnDrag(const QMimeData *data) const
{
    // False for null data, for a view already destroyed, or for any token other than this view's
    // own.
    return data && m_view && data->data(kFormat) == tokenOf(m_view);
}

int ListRowDrag::targetRow(const QPoint &at) const
{
    const QModelIndex index = m_view->indexAt(at);
    // A point below the last row or over empty space appends: the row count is the target.
    if (!index.isValid())
        return m_view->model()->rowCount();
    const QRect rect = m_view->visualRect(index);
    // Lower half means after the row: for a row 3 spanning y 60 to 79 (centre 69), y 75 gives 4
    // and y 62 gives 3.
    return at.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void ListRowDrag::startDrag()
{
    auto *drag = new QDrag(m_view->viewport());
    drag->setMimeData(mimeDataFor(m_view));
    // Only a move is offered; exec returns when the drag ends.
    drag->exec(Qt::MoveAction);
}

bool ListRowDrag::eventFilter(QObject *watched, QEvent *event)
{
    // Only the events below concern the view; the viewport also reports its
    // own destruction, when the view is already half destroyed and may not
    // be touched.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    // Catches events from other watched objects and any event arriving after the view is gone.
    if (!m_view || watched != m_view->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(press->position().toPoint());
        // The press is not consumed, so the view still updates its selection as usual.
        m_pressAt = press->position().toPoint();
        m_pressOnSelection
            = press->button() == Qt::LeftButton && index.isValid() && m_view->selectionModel()->isSelected(index);
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_pressOnSelection = false;
        return false;
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (!(move->buttons() & Qt::LeftButton))
            return false;
        // Only a drag that began on the selection moves rows; one from
        // elsewhere extends the selection as usual.
        if (!m_pressOnSelection)
            return false;
        // Below the start distance the move is eaten, so the view keeps the selection. With a
        // distance of 10, a move of (4, 3) has length 7: no drag yet.
        if ((move->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Cleared before the drag so moves after it cannot start a second drag from the same
        // press.
        m_pressOnSelection = false;
        startDrag();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Other data goes on to the next handler.
        if (!isOwnDrag(drag->mimeData()))
            return false;
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!isOwnDrag(drop->mimeData()))
            return false;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        // The target is computed from the drop point; moving the rows is left to the signal's
        // receiver.
        emit rowsDropped(targetRow(drop->position().toPoint()));
        return true;
    }
    default:
        return false;
    }
}
