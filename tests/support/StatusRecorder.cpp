/*
 * Wraps each player notification in an enter step and a leave step around the window's own
 * handler, and records a snapshot of the status area at leave, so each record shows what that
 * handler left. Clock ticks are recorded as they fire. A stack of running handlers and a running
 * count of records let leave tell whether other records were made while its handler ran. The
 * queries then filter or fold the recorded list.
 */
#include "StatusRecorder.h"

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "platform/Timer.h"
#include "platform/player/MediaPlayer.h"
#include "app/Routines.h"
#include "ui/MainWindow.h"

StatusRecorder::StatusRecorder(MainWindow *window) : QObject(window), m_window(window)
{
    // The state a handler sees must be read before it runs, and a handler
    // whose pending-event steps run other notifications must be told apart.
    // So the recorder takes the first place in line and binds the window's
    // two handlers again behind it, through the window's own routine table.
    MediaPlayer *player = window->播放器;
    QObject::disconnect(player, &MediaPlayer::OpenStateChange, window, nullptr);
    QObject::disconnect(player, &MediaPlayer::StatusChange, window, nullptr);

    // Connections to one signal run in the order they were made, so for each open-state change
    // enter runs first, then the window's handler, then leave.
    connect(player, &MediaPlayer::OpenStateChange, this, [this](int s) { enter(s); });
    connect(player, &MediaPlayer::OpenStateChange, window, [](int s) { MainWindowRoutines().ReportOpenState(s); });
    connect(player, &MediaPlayer::OpenStateChange, this, [this] { leave(StatusRecord::OpenState); });

    // The play state is read at entry, before the window's handler runs.
    connect(player, &MediaPlayer::StatusChange, this, [this] { enter(m_window->播放器->playState()); });
    connect(player, &MediaPlayer::StatusChange, window, [] { MainWindowRoutines().ReportPlayState(); });
    connect(player, &MediaPlayer::StatusChange, this, [this] { leave(StatusRecord::PlayState); });

    connect(window->实时时钟, &QTimer::timeout, this, [this] { record(StatusRecord::RealTimeTick, 0, false); });
    connect(window->缓冲时钟, &QTimer::timeout, this, [this] { record(StatusRecord::BufferingTick, 0, false); });
    connect(window->播放时钟, &QTimer::timeout, this, [this] { record(StatusRecord::PlayTick, 0, false); });
}

void StatusRecorder::enter(int state)
{
    m_handling.push({state, m_handled});
}

void StatusRecorder::leave(StatusRecord::Source source)
{
    // A leave with no matching enter records nothing.
    if (m_handling.isEmpty())
        return;
    const Handling h = m_handling.pop();
    // If enter saw 3 records and a nested notification added one, m_handled is 4 here, and 4
    // differs from 3, so this record is marked interleaved.
    record(source, h.state, m_handled != h.handledBefore);
}

void StatusRecorder::record(StatusRecord::Source source, int state, bool interleaved)
{
    MainWindow *w = m_window;
    m_records.append({source, state, interleaved, w->标签_状态->text(), w->标签_时间->text(),
        TimerInterval(w->实时时钟), TimerInterval(w->缓冲时钟), TimerInterval(w->播放时钟), w->进度滑块条->maximum(),
        w->进度滑块条->value(), w->进度滑块条->isEnabled()});
    ++m_handled;
}

QVector<StatusRecord> StatusRecorder::of(StatusRecord::Source source) const
{
    QVector<StatusRecord> out;
    for (const StatusRecord &r : m_records)
        if (r.source == source)
            out.append(r);
    return out;
}

QStringList StatusRecorder::statusTexts() const
{
    QStringList out;
    for (const StatusRecord &r : m_records)
        if (out.isEmpty() || out.constLast() != r.status)
            out.append(r.status);
    return out;
}

std::optional<StatusRecord> StatusRecorder::firstPlayState(int state) const
{
    for (const StatusRecord &r : m_records)
        if (r.source == StatusRecord::PlayState && r.state == state)
            return r;
    return std::nullopt;
}

bool StatusRecorder::waitForPlayState(int state, int timeoutMs)
{
    return QTest::qWaitFor([&] { return sawPlayState(state); }, timeoutMs);
}
