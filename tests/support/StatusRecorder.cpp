#include "StatusRecorder.h"

#include <QLabel>
#include <QSlider>
#include <QTimer>

#include "ProgramFixture.h"
#include "platform/Timer.h"
#include "platform/player/MediaPlayer.h"
#include "ui/MainWindow.h"

StatusRecorder::StatusRecorder(MainWindow *window) : QObject(window), m_window(window)
{
    connect(window->播放器, &MediaPlayer::OpenStateChange, this,
            [this](int s) { record(StatusRecord::OpenState, s); });
    connect(window->播放器, &MediaPlayer::StatusChange, this,
            [this] { record(StatusRecord::PlayState, m_window->播放器->playState()); });
    connect(window->实时时钟, &QTimer::timeout, this, [this] { record(StatusRecord::RealTimeTick, 0); });
    connect(window->缓冲时钟, &QTimer::timeout, this, [this] { record(StatusRecord::BufferingTick, 0); });
    connect(window->播放时钟, &QTimer::timeout, this, [this] { record(StatusRecord::PlayTick, 0); });
}

void StatusRecorder::record(StatusRecord::Source source, int state)
{
    MainWindow *w = m_window;
    m_records.append({source, state, w->标签_状态->text(), w->标签_时间->text(), TimerInterval(w->实时时钟),
                      TimerInterval(w->缓冲时钟), TimerInterval(w->播放时钟), w->进度滑块条->maximum(),
                      w->进度滑块条->value(), w->进度滑块条->isEnabled()});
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
    return waitUntil([&] { return sawPlayState(state); }, timeoutMs);
}
