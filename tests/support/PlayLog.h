// Every state the player reported. For the program, a StatusRecorder reads
// the state before the program's handler runs (the handler processes events,
// so later notifications may have changed the state by the time it returns)
// and notes the status line the handler left; for the component alone, the
// state is read as it is announced.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include "StatusRecorder.h"

class MainWindow;
class MediaPlayer;

class PlayLog : public QObject {
public:
    explicit PlayLog(MainWindow *w);
    explicit PlayLog(MediaPlayer *player);
    ~PlayLog() override; // the window's handlers stay bound

    QList<int> play() const { return states(StatusRecord::PlayState, m_play); }
    QList<int> open() const { return states(StatusRecord::OpenState, m_open); }
    // Both in the order reported: 'o' an open state, 'p' a play state.
    QList<QPair<char, int>> all() const;
    // The status line's texts as they changed (the program only).
    QStringList statuses() const { return m_recorder ? m_recorder->statusTexts() : QStringList(); }
    void clear();
    // The player has given its answer about the media: no media, stopped,
    // ended or playing.
    bool settled() const;
    // "open [..] play [..]", for failure messages.
    QString trace() const;

private:
    QList<int> states(StatusRecord::Source source, const QList<int> &direct) const;

    QPointer<StatusRecorder> m_recorder;
    QList<int> m_play;
    QList<int> m_open;
    QList<QPair<char, int>> m_all;
};
