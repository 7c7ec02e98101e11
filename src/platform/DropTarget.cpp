/*
 * Filters the events of one registered window. Drags are accepted only while accepting is on and
 * the data holds at least one local file, and a drop delivers the paths through a queued
 * filesDropped. Registering another window removes the filter from the previous one.
 */
#include "platform/DropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

DropTarget::DropTarget(QObject *parent) : QObject(parent) { }

void DropTarget::registerWindow(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window) {
        window->setAcceptDrops(true);
        window->installEventFilter(this);
    }
}

void DropTarget::setAcceptFiles(bool on)
{
    m_accept = on;
}

QString DropTarget::droppedPaths(const QMimeData *data)
{
    // Non-local URLs are skipped. Example: two local files give "/a\r\n/b", and none gives an
    // empty text, which the filter takes as refusal.
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths.join(QStringLiteral("\r\n"));
}

bool DropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (m_accept && !droppedPaths(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        // Returned as handled even when refused, so the window's own drag handling never sees the
        // event.
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString paths = m_accept ? droppedPaths(drop->mimeData()) : QString();
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Delivered after the drop has completed, so the file manager is not
        // kept waiting while a long list is added.
        QMetaObject::invokeMethod(
            this, [this, paths] { emit filesDropped(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
