// The open-file dialog: filter, initial folder and the chosen file name are
// properties set before and read after each use.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class OpenFileDialog : public QObject {
    Q_OBJECT
public:
    explicit OpenFileDialog(QObject *parent = nullptr);

    QString title; // the window's caption; none when empty
    QString filter;
    QString initialFolder;
    QString fileName;

    // Shows the dialog modally over owner; true when the user confirmed.
    bool open(QWidget *owner);

    // The filter in Qt's notation ("Videos (*.avi *.mp4);;All (*)"); a filter
    // in the pipe notation ("Videos|*.avi;*.mp4|All|*.*") is converted.
    static QString qtFilter(const QString &filter);
};
