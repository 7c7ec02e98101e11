// Makes a window accept files dropped from the file manager and delivers
// their local paths as one text, separated by CR LF.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class DropTarget : public QObject {
    Q_OBJECT
public:
    explicit DropTarget(QObject *parent = nullptr);

    void registerWindow(QWidget *window);
    void setAcceptFiles(bool on);
    bool acceptFiles() const { return m_accept; }

    // The local paths of the dropped items; empty when none is a local file.
    static QString droppedPaths(const class QMimeData *data);

signals:
    void filesDropped(const QString &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_accept = false;
};
