#include "app/DesktopControls.h"
#include "app/EngineIntent.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QSlider>
#include <QTreeWidget>
#include <cmath>

#include "library/PlayOn.h"
#include "platform/ApplicationId.h"
#include "platform/desktop/MprisService.h"
#include "platform/desktop/ScreenSaverInhibitor.h"
#include "playback/GivenItems.h"
#include "playback/OpenMedia.h"
#include "playback/Speed.h"
#include "shell/ProgramState.h"
#include "status/Seeking.h"

namespace {

constexpr double kMicroseconds = 1e6;
// After a seek to a whole second the engine may report a little before it
// (paused audio: the start of the packet): a relative seek counts from the
// second sought.
constexpr double kSeekSlack = 0.3;

MprisService::Identity playerIdentity()
{
    return {
        QString::fromLatin1(kExecutableName),
        QStringLiteral("Veko播放器"),
        QString::fromLatin1(kApplicationId),
        {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtsp"),
            QStringLiteral("rtmp"), QStringLiteral("mms"), QStringLiteral("dvd"), QStringLiteral("cdda")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"), QStringLiteral("audio/flac"),
            QStringLiteral("audio/ogg"), QStringLiteral("audio/aac"), QStringLiteral("audio/mp4"),
            QStringLiteral("audio/x-ms-wma"), QStringLiteral("video/mp4"), QStringLiteral("video/x-matroska"),
            QStringLiteral("video/webm"), QStringLiteral("video/x-msvideo"), QStringLiteral("video/x-ms-wmv"),
            QStringLiteral("video/quicktime"), QStringLiteral("video/mpeg"), QStringLiteral("video/x-flv"),
            QStringLiteral("application/vnd.apple.mpegurl")},
    };
}

bool isPlaying(int state)
{
    return state == wmppsPlaying || state == wmppsBuffering;
}

// The item's title: a file's name, a stream's address.
QString titleOf(const QString &url)
{
    if (url.startsWith(QLatin1Char('/')))
        return QFileInfo(url).fileName();
    return url;
}

// The item's address as a URI: a file's as a file:// URL.
QString uriOf(const QString &url)
{
    if (url.startsWith(QLatin1Char('/')))
        return QString::fromLatin1(QUrl::fromLocalFile(url).toEncoded());
    return url;
}

qint64 lengthOf(MediaPlayer *player)
{
    bool ok = false;
    const double seconds = player->currentMedia()->getItemInfo(QStringLiteral("Duration")).toDouble(&ok);
    return ok && seconds >= 0 ? qint64(std::llround(seconds * kMicroseconds)) : -1;
}

// The play mode as the desktop's loop and shuffle switches show it.
QString loopStatusOf(PlayMode mode)
{
    switch (mode) {
    case PlayMode::RepeatOne:
        return QStringLiteral("Track");
    case PlayMode::RepeatAll:
        return QStringLiteral("Playlist");
    default:
        return QStringLiteral("None");
    }
}

// A remote loop switch: "None" turns a looping mode into 顺序播放.
void applyLoopStatus(const QString &status)
{
    if (status == QLatin1String("Track"))
        ChoosePlayMode(PlayMode::RepeatOne);
    else if (status == QLatin1String("Playlist"))
        ChoosePlayMode(PlayMode::RepeatAll);
    else if (CurrentPlayMode() == PlayMode::RepeatOne || CurrentPlayMode() == PlayMode::RepeatAll)
        ChoosePlayMode(PlayMode::InOrder);
}

// A remote shuffle switch: off turns 随机播放 into 顺序播放.
void applyShuffle(bool on)
{
    if (on)
        ChoosePlayMode(PlayMode::Shuffle);
    else if (CurrentPlayMode() == PlayMode::Shuffle)
        ChoosePlayMode(PlayMode::InOrder);
}

double volumeOf(QSlider *slider)
{
    return slider->maximum() > 0 ? double(slider->value()) / slider->maximum() : 0.0;
}

class DesktopControls : public QObject {
public:
    explicit DesktopControls(MainWindow *window)
        : QObject(window),
          m_mpris(new MprisService(playerIdentity(), this)),
          m_inhibitor(new ScreenSaverInhibitor(QStringLiteral("Veko播放器"), QStringLiteral("正在播放视频"), this))
    {
        MediaPlayer *player = window->播放器;
        connect(player, &MediaPlayer::StatusChange, this, &DesktopControls::follow);
        connect(player, &MediaPlayer::OpenStateChange, this, &DesktopControls::follow);
        // The duration becomes the slider's range once known.
        connect(window->进度滑块条, &QSlider::rangeChanged, this, &DesktopControls::follow);
        // The window's clock runs while playing: whether the media has a
        // picture is known a moment after it starts.
        connect(window->实时时钟, &QTimer::timeout, this, &DesktopControls::follow);
        connect(window->滑块条_音量, &QSlider::valueChanged, this, [this] {
            if (Main)
                m_mpris->setVolume(volumeOf(Main->滑块条_音量));
        });
        m_mpris->setVolume(volumeOf(window->滑块条_音量));
        connect(player, &MediaPlayer::speedChanged, m_mpris, &MprisService::setRate);
        m_mpris->setRate(player->speed());
        m_mpris->setPositionSource(
            [] { return State.PlayerControls ? qint64(State.PlayerControls->currentPosition() * kMicroseconds) : 0; });
        bindCommands();
        follow();
        followPlayOn(window->超级列表框1);
        window->进度滑块条->installEventFilter(this);
    }

    QString start() { return m_mpris->start() ? m_mpris->busName() : QString(); }

    void seeked()
    {
        if (Main)
            m_mpris->notifySeeked(qint64(Main->进度滑块条->value()) * qint64(kMicroseconds));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's own handler of the press seeks; tell the desktop after it.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            QTimer::singleShot(0, this, &DesktopControls::seeked);
        return QObject::eventFilter(watched, event);
    }

private:
    void bindCommands()
    {
        // Queued: the remote caller has its answer at once, also when the
        // routine opens a message box.
        const auto queued = Qt::QueuedConnection;
        MprisService *mpris = m_mpris;
        // Asked to play: the engine starts loading before the routine runs.
        connect(mpris, &MprisService::playRequested, this, LoadEngineNow);
        connect(mpris, &MprisService::playPauseRequested, this, LoadEngineNow);
        connect(mpris, &MprisService::openUriRequested, this, LoadEngineNow);
        connect(
            mpris, &MprisService::playRequested, this, [] { ClickPlay(); }, queued);
        connect(
            mpris, &MprisService::pauseRequested, this, [] { ClickPause(); }, queued);
        connect(
            mpris, &MprisService::stopRequested, this, [] { ClickStop(); }, queued);
        connect(
            mpris, &MprisService::playPauseRequested, this, [] { ClickPlayPause(); }, queued);
        connect(
            mpris, &MprisService::seekRequested, this,
            [this](qint64 offsetUs) {
                const double now = State.PlayerControls ? State.PlayerControls->currentPosition() : 0.0;
                seekTo(now + double(offsetUs) / kMicroseconds + kSeekSlack);
            },
            queued);
        connect(
            mpris, &MprisService::positionRequested, this,
            [this](qint64 positionUs) { seekTo(double(positionUs) / kMicroseconds); }, queued);
        connect(
            mpris, &MprisService::openUriRequested, this, [](const QString &uri) { OpenGivenItem(uri); }, queued);
        connect(
            mpris, &MprisService::volumeRequested, this,
            [](double volume) {
                if (!Main)
                    return;
                QSlider *slider = Main->滑块条_音量;
                slider->setValue(
                    slider->minimum() + int(std::lround(volume * (slider->maximum() - slider->minimum()))));
            },
            queued);
        connect(
            mpris, &MprisService::nextRequested, this, [] { PlayNextRow(); }, queued);
        connect(
            mpris, &MprisService::previousRequested, this, [] { PlayPreviousRow(); }, queued);
        connect(
            mpris, &MprisService::loopStatusRequested, this, [](const QString &s) { applyLoopStatus(s); }, queued);
        connect(
            mpris, &MprisService::shuffleRequested, this, [](bool on) { applyShuffle(on); }, queued);
        connect(
            mpris, &MprisService::rateRequested, this, [](double rate) { SetPlaybackSpeed(rate); }, queued);
        connect(
            mpris, &MprisService::raiseRequested, this,
            [] {
                if (!Main)
                    return;
                if (Main->isMinimized())
                    Main->showNormal();
                Main->raise();
                Main->activateWindow();
            },
            queued);
    }

    // The mode and whether there is a row to go to; rows come and go, and
    // the current row and the mode change.
    void followPlayOn(QTreeWidget *list)
    {
        SetPlayOnListener([this] { showPlayOn(); });
        QAbstractItemModel *model = list->model();
        // Later, and once for a whole edit: a row moved is taken out and put
        // back, and only the outcome counts; removing a thousand rows one by
        // one must not look through the list a thousand times.
        connect(model, &QAbstractItemModel::rowsInserted, this, &DesktopControls::showPlayOnSoon);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &DesktopControls::showPlayOnSoon);
        connect(model, &QAbstractItemModel::rowsMoved, this, &DesktopControls::showPlayOnSoon);
        connect(model, &QAbstractItemModel::layoutChanged, this, &DesktopControls::showPlayOnSoon);
        connect(model, &QAbstractItemModel::modelReset, this, &DesktopControls::showPlayOnSoon);
        showPlayOn();
    }

    void showPlayOnSoon()
    {
        if (m_playOnPending)
            return;
        m_playOnPending = true;
        QTimer::singleShot(0, this, [this] {
            m_playOnPending = false;
            showPlayOn();
        });
    }

    void showPlayOn()
    {
        const PlayMode mode = CurrentPlayMode();
        m_mpris->setLoopStatus(loopStatusOf(mode));
        m_mpris->setShuffle(mode == PlayMode::Shuffle);
        m_mpris->setCanGoNext(HasNextRow());
        m_mpris->setCanGoPrevious(HasPreviousRow());
    }

    // Seeks as a press on the position slider at that second would.
    void seekTo(double seconds)
    {
        SeekToSecond(int(std::floor(seconds)));
        seeked();
    }

    // Shows the player's state to the desktop.
    void follow()
    {
        if (!Main)
            return;
        MediaPlayer *player = Main->播放器;
        const int state = player->playState();
        if (isPlaying(state))
            m_mpris->setPlaybackStatus(MprisService::Status::Playing);
        else if (state == wmppsPaused)
            m_mpris->setPlaybackStatus(MprisService::Status::Paused);
        else if (state != wmppsTransitioning)
            m_mpris->setPlaybackStatus(MprisService::Status::Stopped);
        const QString url = player->URL();
        m_mpris->setTrack(uriOf(url), titleOf(url), url.isEmpty() ? -1 : lengthOf(player));
        // A paused, stopped or ended film lets the screen blank again.
        m_inhibitor->setInhibited(isPlaying(state) && player->hasVideoTrack());
    }

    MprisService *m_mpris;
    ScreenSaverInhibitor *m_inhibitor;
    bool m_playOnPending = false;
};

QPointer<DesktopControls> Controls;

} // namespace

QString StartDesktopControls()
{
    if (!Main)
        return QString();
    Controls = new DesktopControls(Main);
    return Controls->start();
}

void NotifyDesktopOfSeek()
{
    if (Controls)
        Controls->seeked();
}
