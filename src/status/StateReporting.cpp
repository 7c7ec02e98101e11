#include "library/RowDurations.h"
#include "status/StateReporting.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <optional>

#include "shell/PendingEvents.h"
#include "shell/ProgramState.h"
#include "status/Clocks.h"
#include "status/FailureText.h"
#include "status/MediaInfo.h"

namespace {

struct StateRow {
    int value;
    const char *text;
};

const StateRow kOpenStates[] = {
    {wmposUndefined, "不确定的状态"},
    {wmposPlaylistChanging, "新的播放列表已被加载"},
    {wmposPlaylistLocating, "正在定位播放列表"},
    {wmposPlaylistConnecting, "正在连接服务器上的播放列表"},
    {wmposPlaylistLoading, "正在加载播放列表"},
    {wmposPlaylistOpening, "正在打开播放列表"},
    {wmposPlaylistOpenNoMedia, "播放列表处于打开状态"},
    {wmposPlaylistChanged, "播放列表被改变"},
    {wmposMediaChanging, "新的媒体文件已被加载"},
    {wmposMediaLocating, "正在定位媒体文件"},
    {wmposMediaConnecting, "正在连接服务器上的媒体文件"},
    {wmposMediaLoading, "正在加载媒体"},
    {wmposMediaOpening, "正在打开媒体文件"},
    {wmposMediaOpen, "媒体已被打开"},
    {wmposBeginCodecAcquisition, "开始获取编码器"},
    {wmposEndCodecAcquisition, "结束编码器获取"},
    {wmposMediaWaiting, "正在等待媒体文件"},
    {wmposOpeningUnknownURL, "正在打开一个未知类型的URL"},
};

const StateRow kPlayStates[] = {
    {wmppsUndefined, "未知状态"},
    {wmppsStopped, "播放结束"},
    {wmppsPaused, "播放暂停"},
    {wmppsPlaying, "正在播放"},
    {wmppsScanForward, "正在向前搜索流媒体"},
    {wmppsScanReverse, "正在向后搜索流媒体"},
    {wmppsBuffering, "正在缓冲 "},
    {wmppsWaiting, "等待加载流媒体"},
    {wmppsMediaEnded, "播放结束"},
    {wmppsTransitioning, "准备加载新的媒体"},
    {wmppsReady, "准备就绪"},
    {wmppsReconnecting, "正在尝试重新连接流媒体数据"},
};

// Shown instead of the Ready text when the media could not be opened.
const char kOpenFailed[] = "无法打开媒体文件";

// Each state notification takes a number when it arrives. One that arrives
// inside another's handler (while that one processes events) reports a later
// state, so the earlier handler does not write over its text afterwards.
quint64 arrivals = 0;
quint64 shownArrival = 0;

std::function<void(PlayOutcome)> outcomeListener;

template <size_t N> QString lookUp(const StateRow (&table)[N], int value)
{
    for (const StateRow &row : table)
        if (row.value == value)
            return QString::fromUtf8(row.text);
    return QString();
}

// The playing steps: duration and slider range, then the clocks.
void enterPlaying()
{
    ReadMediaInfo();
    if (!Main)
        return;
    ShowOpenedDuration();
    QSlider *slider = Main->进度滑块条;
    if (State.DurationSeconds == 0) {
        slider->setMaximum(10);
        slider->setValue(0);
        slider->setEnabled(false);
    } else {
        slider->setEnabled(true);
    }
    StopBufferingClock();
    StartRealTimeClock();
    StartPlayClock();
}

// Stopped and media ended: the clocks stop and so does the player.
void enterEnded()
{
    StopRealTimeClock();
    StopBufferingClock();
    if (State.PlayerControls)
        State.PlayerControls->stop();
}

// Steps 3 to 5 shared by both handlers: the label receives one blank and the
// selected text, unless a later state was written meanwhile; pending events
// run before and after.
void writeStatus(quint64 arrival, const QString &text)
{
    if (!text.isNull())
        ProcessPendingEvents();
    if (!Main)
        return;
    if (arrival > shownArrival) {
        shownArrival = arrival;
        Main->标签_状态->setText(QStringLiteral(" ") + text);
    }
    ProcessPendingEvents();
}

// Ready after the open ended with no media: the open failed. The notice
// stays until the user's next action, so neither the play clock of media
// before nor a buffering read-out takes it away.
bool openFailed()
{
    return Main && Main->播放器->openState() == wmposPlaylistOpenNoMedia;
}

} // namespace

QString OpenStateText(int openState)
{
    return lookUp(kOpenStates, openState);
}

QString PlayStateText(int playState)
{
    return lookUp(kPlayStates, playState);
}

void ReportOpenFailure()
{
    if (openFailed() && Main->播放器->playState() == wmppsReady)
        Main->标签_状态->setToolTip(FailureText(Main->播放器->lastFailure().kind));
}

void ReportOpenState(int NewState)
{
    const quint64 arrival = ++arrivals;
    const QString text = OpenStateText(NewState);
    if (NewState == wmposPlaylistChanging)
        State.PlayerNetwork.reset();
    // A new open: the reason of a failure before is no longer shown.
    if ((NewState == wmposPlaylistChanging || NewState == wmposMediaChanging) && Main)
        Main->标签_状态->setToolTip(QString());
    writeStatus(arrival, text);
}

void ReportPlayState()
{
    if (!Main)
        return;
    const quint64 arrival = ++arrivals;
    const int playState = Main->播放器->playState();
    QString text = PlayStateText(playState);
    std::optional<PlayOutcome> outcome;
    switch (playState) {
    case wmppsStopped:
    case wmppsMediaEnded:
        enterEnded();
        if (playState == wmppsMediaEnded)
            outcome = PlayOutcome::Ended;
        break;
    case wmppsPaused:
        StopRealTimeClock();
        break;
    case wmppsPlaying:
        enterPlaying();
        outcome = PlayOutcome::Playing;
        break;
    case wmppsBuffering:
        StartBufferingClock();
        break;
    case wmppsTransitioning:
        Main->标签_时间->setText(QString());
        break;
    case wmppsReady:
        Main->进度滑块条->setMaximum(100);
        Main->进度滑块条->setValue(0);
        if (openFailed()) {
            // Media that failed after it reported Playing started the clocks.
            StopRealTimeClock();
            StopPlayClock();
            StopBufferingClock();
            text = QString::fromUtf8(kOpenFailed);
            outcome = PlayOutcome::OpenFailed;
            ReportOpenFailure();
        }
        break;
    default:
        break;
    }
    writeStatus(arrival, text);
    if (outcome && Main && outcomeListener)
        outcomeListener(*outcome);
}

void SetPlayOutcomeListener(std::function<void(PlayOutcome)> listener)
{
    outcomeListener = std::move(listener);
}
