/*
 * Keeps the sequence of play and open states, either from a StatusRecorder on the main window or
 * from the player's own signals. With a recorder every query reads it and the local lists stay
 * empty; otherwise the lists filled by the two connections are answered. settled and trace build
 * on play and open, so they behave the same in both cases.
 */
#include "PlayLog.h"

#include "platform/player/MediaPlayer.h"

PlayLog::PlayLog(MainWindow *w) : m_recorder(new StatusRecorder(w)) { }

PlayLog::PlayLog(MediaPlayer *player)
{
    connect(player, &MediaPlayer::StatusChange, this, [this, player] {
        m_play << player->playState();
        // m_all keeps the order across both signals, each entry tagged 'p' or 'o'.
        m_all << qMakePair('p', player->playState());
    });
    connect(player, &MediaPlayer::OpenStateChange, this, [this](int state) {
        m_open << state;
        m_all << qMakePair('o', state);
    });
}

PlayLog::~PlayLog()
{
    // Once the recorder is gone the QPointer holds null and this delete does nothing.
    delete m_recorder.data();
}

void PlayLog::clear()
{
    m_play.clear();
    m_open.clear();
    m_all.clear();
    if (m_recorder)
        m_recorder->clear();
}

QList<QPair<char, int>> PlayLog::all() const
{
    if (!m_recorder)
        return m_all;
    QList<QPair<char, int>> out;
    // Records of any other source are left out.
    for (const StatusRecord &r : m_recorder->records()) {
        if (r.source == StatusRecord::OpenState)
            out << qMakePair('o', r.state);
        else if (r.source == StatusRecord::PlayState)
            out << qMakePair('p', r.state);
    }
    return out;
}

bool PlayLog::settled() const
{
    const QList<int> p = play();
    return open().contains(wmposPlaylistOpenNoMedia) || p.contains(wmppsStopped) || p.contains(wmppsMediaEnded)
        || p.contains(wmppsPlaying);
}

QString PlayLog::trace() const
{
    QStringList o, p;
    for (int s : open())
        o << QString::number(s);
    for (int s : play())
        p << QString::number(s);
    return QStringLiteral("open [%1] play [%2]").arg(o.join(u','), p.join(u','));
}

QList<int> PlayLog::states(StatusRecord::Source source, const QList<int> &direct) const
{
    if (!m_recorder)
        return direct;
    QList<int> out;
    for (const StatusRecord &r : m_recorder->of(source))
        out << r.state;
    return out;
}
