/*
 * Starts and stops the three status-area timers of Main by writing their interval, where 0 means
 * stopped. Also holds the handlers those timers run: the position read-out, the buffering read-out
 * and clearing the playing notice. setInterval takes a pointer to a MainWindow timer member, so
 * each start and stop pair names its timer only once.
 */
#include "status/Clocks.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>

#include "platform/Timer.h"
#include "shell/PendingEvents.h"
#include "platform/WholeNumber.h"
#include "shell/ProgramState.h"

namespace {

enum : int {
    RealTimeInterval = 1000,
    BufferingInterval = 600,
    PlayInterval = 5000,
};

void setInterval(QTimer *MainWindow::*clock, int milliseconds)
{
    if (Main)
        SetTimerInterval(Main->*clock, milliseconds);
}

} // namespace

void StartRealTimeClock()
{
    setInterval(&MainWindow::实时时钟, RealTimeInterval);
}
void StopRealTimeClock()
{
    setInterval(&MainWindow::实时时钟, 0);
}
void StartBufferingClock()
{
    setInterval(&MainWindow::缓冲时钟, BufferingInterval);
}
void StopBufferingClock()
{
    setInterval(&MainWindow::缓冲时钟, 0);
}
void StartPlayClock()
{
    setInterval(&MainWindow::播放时钟, PlayInterval);
}
void StopPlayClock()
{
    setInterval(&MainWindow::播放时钟, 0);
}

void ShowPlayPosition()
{
    if (!Main || !State.PlayerControls)
        return;
    Main->标签_时间->setText(State.PlayerControls->currentPositionString());
    ProcessPendingEvents();
    // Nested events may have closed the window or released the controls.
    if (!Main || !State.PlayerControls)
        return;
    // With the duration unknown (0), the slider keeps its own value and range.
    if (State.DurationSeconds > 0) {
        // Rounded down to a whole second: 37.9 s becomes 37.
        State.PositionSeconds = WholeNumber(State.PlayerControls->currentPosition(), Rounding::Down);
        Main->进度滑块条->setValue(State.PositionSeconds);
    }
}

QString BufferingProgressText(int bufferingProgress, int downloadProgress)
{
    return QStringLiteral("正在缓冲 ") + QString::number(bufferingProgress) + QStringLiteral("%  已下载 ")
        + QString::number(downloadProgress) + QStringLiteral("%");
}

void ShowBufferingProgress()
{
    if (!Main)
        return;
    // The network object is fetched again on every tick and kept in State.PlayerNetwork for other
    // code.
    State.PlayerNetwork = Main->播放器->network();
    if (!State.PlayerNetwork)
        return;
    const int b = State.PlayerNetwork->bufferingProgress();
    const int d = State.PlayerNetwork->downloadProgress();
    Main->标签_状态->setText(QStringLiteral(" ") + BufferingProgressText(b, d));
}

void ClearPlayingNotice()
{
    // The clock is stopped first, so the status line is emptied only once.
    StopPlayClock();
    if (Main)
        Main->标签_状态->setText(QString());
}
