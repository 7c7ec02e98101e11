// Dragging rows inside a list view to move them: a drag of the selected rows
// started in the view lands between two rows of the same view and is
// reported as the row the selection is to stand before. Such a drag carries
// only a private format naming this process and this view, so no other
// drop target takes it for files, and files dropped on the view still reach
// the window's drop target.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractItemView;
class QDropEvent;
class QMimeData;

class ListRowDrag : public QObject {
    Q_OBJECT
public:
    // Watches view (and its viewport); the view's own drag start and drop
    // handling are replaced by this one's.
    explicit ListRowDrag(QAbstractItemView *view);

    // The data of a drag of view's selected rows.
    static QMimeData *mimeDataFor(const QAbstractItemView *view);

signals:
    // The selected rows dropped before row target (the row count: at the end).
    void rowsDropped(int target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOwnDrag(const QMimeData *data) const;
    int targetRow(const QPoint &at) const;
    void startDrag();

    QPointer<QAbstractItemView> m_view;
    QPoint m_pressAt;
    bool m_pressOnSelection = false;
};
