#include "playback/OpenMedia.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSlider>

#include "library/Episodes.h"
#include "library/History.h"
#include "library/PlayOn.h"
#include "platform/MessageBox.h"
#include "platform/OpenFileDialog.h"
#include "playback/Resume.h"
#include "shell/PendingEvents.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "status/AudioSliders.h"
#include "status/Clocks.h"

namespace {

// A local file: a drive path, or a path from the root of this file system.
bool isLocalAddress(const QString &address)
{
    return address.contains(QStringLiteral(":\\")) || address.startsWith(QLatin1Char('/'));
}

bool isNetworkAddress(const QString &address)
{
    return address.contains(QStringLiteral("://"));
}

void showMissingFileMessage()
{
    ShowMessageBox(Main, QMessageBox::Information, QStringLiteral("Veko播放器："),
        QStringLiteral("对不起，您要播放的媒体文件不存在！请重新打开或指定地址！"));
}

void openFromDialog(const QString &historyTag)
{
    OpenFileDialog *dialog = Main->打开对话框;
    dialog->filter = ReadSetting(QStringLiteral("Program"), QStringLiteral("filter"));
    dialog->initialFolder = ReadSetting(QStringLiteral("Program"), QStringLiteral("Openlist"));
    if (!dialog->open(Main) || !Main)
        return;
    const QString fileName = dialog->fileName;
    if (fileName.isEmpty())
        return;
    ResetAudioSliders();
    RememberOpenFolder(fileName);
    StartPlayback(fileName, historyTag);
    AddEpisodesOf(fileName);
}

} // namespace

void OpenMedia(const QString &address, const QString &historyTag)
{
    if (!Main)
        return;
    if (address.isEmpty()) {
        openFromDialog(historyTag);
        return;
    }
    ResetAudioSliders();
    // The two tests are independent: an address may pass both.
    if (isLocalAddress(address)) {
        if (QFileInfo::exists(address)) {
            RememberOpenFolder(address);
            StartPlayback(address, historyTag);
            AddEpisodesOf(address);
        } else {
            showMissingFileMessage();
        }
    }
    if (isNetworkAddress(address))
        StartPlayback(address, historyTag);
}

void StartPlayback(const QString &address, const QString &historyTag)
{
    if (!Main)
        return;
    // Keeps where the media playing now was before the new one unloads it.
    const double startAt = ResumeStartFor(address);
    if (!Main)
        return;
    Main->播放器->setURL(address, startAt);
    if (!Main)
        return;
    if (historyTag.isEmpty()) {
        RecordHistory(address);
        RefreshHistoryMenu();
    }
    State.CurrentMedia = Main->播放器->currentMedia();
    if (State.PlayerControls)
        State.PlayerControls->play();
}

void RememberOpenFolder(const QString &path)
{
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString folder = last > 0 ? path.left(last) : QString();
    // A file in the root of this file system keeps the root, so that the
    // next dialog opens there.
    if (last == 0 && path.startsWith(QLatin1Char('/')))
        folder = QStringLiteral("/");
    WriteSetting(QStringLiteral("Program"), QStringLiteral("Openlist"), folder);
}

void ClickOpen()
{
    OpenMedia();
}

void ClickPlay()
{
    if (!Main)
        return;
    State.CurrentMedia = Main->播放器->currentMedia();
    if (State.PlayerControls)
        State.PlayerControls->play();
}

void ClickStop()
{
    KeepResumePosition(); // before the stop unloads the media
    // A stop by the user never plays on.
    CancelPlayOn();
    StopRealTimeClock();
    if (State.PlayerControls)
        State.PlayerControls->stop();
    if (Main)
        Main->进度滑块条->setValue(0);
    ProcessPendingEvents();
}

void ClickPause()
{
    KeepResumePosition();
    if (State.PlayerControls)
        State.PlayerControls->pause();
    StopRealTimeClock();
}

void ClickPlayPause()
{
    if (!Main)
        return;
    const int state = Main->播放器->playState();
    if (state == wmppsPlaying || state == wmppsBuffering)
        ClickPause();
    else
        ClickPlay();
}
