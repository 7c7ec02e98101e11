// The player component: the program's embedded media player over libmpv.
//
// It offers the members the program relies on (URL, playState, fullScreen,
// stretchToFit, the controls/settings/currentMedia/network/cdromCollection
// sub-objects, currentPlaylist, close) and raises OpenStateChange(int),
// StatusChange() and a double-click with (x, y, keys).
//
// State values are those of the WMPOpenState / WMPPlayState enumerations
// below. How the engine's events map onto them is documented next to the
// implementation of each transition in MediaPlayer.cpp and summarised here:
//
//   Giving a URL (or a playlist): open 1 PlaylistChanging, 8 MediaChanging,
//     9 MediaLocating and play 9 Transitioning, all before setURL returns.
//   Engine starts the file (start-file): open 10 MediaConnecting for a
//     network address, 11 MediaLoading for a local one.
//   File loaded (file-loaded): open 11 MediaLoading (network only), then
//     12 MediaOpening.
//   First start of playback (playback-restart, also when loaded paused):
//     open 13 MediaOpen, then play 10 Ready when autoStart is off and play
//     was not asked for yet, otherwise 3 Playing.
//   play(): 3 Playing; pause(): 2 Paused; while playing, the engine waiting
//     for its cache (paused-for-cache) is 6 Buffering, then 3 Playing again.
//   End of the media (eof-reached; the engine keeps the end open so it can
//     be examined): 8 MediaEnded, then 1 Stopped; the media is unloaded and
//     play() starts it again from the beginning, with its open states.
//   A network stream that broke off early (position short of the known
//     duration, or bytes read short of the known size): 1 Stopped only.
//   stop(): 1 Stopped (the media is unloaded; a second stop reports nothing).
//   Media that cannot be opened (missing, unreadable, unknown format, no
//     playable stream, refused connection, HTTP error, ending before any
//     playback): open 6 PlaylistOpenNoMedia, then play 10 Ready - never
//     Playing or MediaEnded. play() tries the same address again.
//   close(): 1 Stopped (if something was open), then open 0 Undefined; the
//     address is forgotten.
//   Lists (a disc): each further entry reports 8, 9, (10,) 11, 12, 13 with
//     play 9 Transitioning and 3 Playing; only the end of the last entry is
//     the end of the media.
//
// Every change of the play state raises StatusChange() with playState()
// already holding the new value; notifications are raised in order, also
// when a handler processes events or calls back into the player, and the
// player may be destroyed by a handler.
//
// The engine (libmpv) and the video surface are made at the first media
// given, not at construction; volume, balance, autoStart and stretchToFit
// written before are kept and applied then. Initial settings are those of
// the control as the program's window stores it: volume 50, balance 0,
// autoStart true, stretchToFit true.
//
// A media object (currentMedia) answers for the item that was current when
// it was taken, also after the player moved on: the duration of each item is
// kept once known.
//
// Video goes through libmpv's render API into a child widget (see
// VideoSurface.h): OpenGL on xcb/wayland with a hardware driver, a software
// surface where OpenGL runs on the CPU (llvmpipe), none (vo=null) on other
// platforms such as offscreen. The area is black whenever nothing plays.
// Full screen shows the video alone in a window of its own over the whole
// screen; Esc, a double-click or closing that window leaves it. A
// double-click raises DoubleClick(x, y, keys) first (keys: 1 Shift, 2 Ctrl,
// 4 Alt) and only then leaves full screen. The OpenGL surface is used only
// when the application sets Qt::AA_ShareOpenGLContexts before it starts, so
// that moving it to the full-screen window keeps its context.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

enum WMPOpenState {
    wmposUndefined = 0,
    wmposPlaylistChanging = 1,
    wmposPlaylistLocating = 2,
    wmposPlaylistConnecting = 3,
    wmposPlaylistLoading = 4,
    wmposPlaylistOpening = 5,
    wmposPlaylistOpenNoMedia = 6,
    wmposPlaylistChanged = 7,
    wmposMediaChanging = 8,
    wmposMediaLocating = 9,
    wmposMediaConnecting = 10,
    wmposMediaLoading = 11,
    wmposMediaOpening = 12,
    wmposMediaOpen = 13,
    wmposBeginCodecAcquisition = 14,
    wmposEndCodecAcquisition = 15,
    wmposMediaWaiting = 20,
    wmposOpeningUnknownURL = 21,
};

enum WMPPlayState {
    wmppsUndefined = 0,
    wmppsStopped = 1,
    wmppsPaused = 2,
    wmppsPlaying = 3,
    wmppsScanForward = 4,
    wmppsScanReverse = 5,
    wmppsBuffering = 6,
    wmppsWaiting = 7,
    wmppsMediaEnded = 8,
    wmppsTransitioning = 9,
    wmppsReady = 10,
    wmppsReconnecting = 11,
    wmppsLast = 12,
};

class MediaPlayer;
struct mpv_event;
struct mpv_event_end_file;

// Transport: play, pause, stop and the playing position.
class PlayerControlsObject {
public:
    explicit PlayerControlsObject(MediaPlayer *player);
    void play();
    void pause();
    void stop();
    // "MM:SS", "H:MM:SS" from one hour on; empty with nothing loaded.
    QString currentPositionString() const;
    double currentPosition() const;
    // Seeks; below 0 goes to the start, past the end to the end.
    void setCurrentPosition(double seconds);

private:
    QPointer<MediaPlayer> m_player;
};

// Volume 0..100, balance -100..100, automatic start.
class PlayerSettingsObject {
public:
    explicit PlayerSettingsObject(MediaPlayer *player);
    int volume() const;
    void setVolume(int volume);
    int balance() const;
    void setBalance(int balance);
    bool autoStart() const;
    void setAutoStart(bool on);

private:
    QPointer<MediaPlayer> m_player;
};

// One media item: the item that was current when the object was taken.
class PlayerMediaObject {
public:
    PlayerMediaObject(MediaPlayer *player, quint64 item);
    // "Duration": seconds as decimal text with "."; empty when unknown.
    // Any other attribute name: empty text.
    QString getItemInfo(const QString &attribute) const;

private:
    QPointer<MediaPlayer> m_player;
    quint64 m_item;
};

// Buffering and download progress, whole percentages.
class PlayerNetworkObject {
public:
    explicit PlayerNetworkObject(MediaPlayer *player);
    int bufferingProgress() const;
    int downloadProgress() const;

private:
    QPointer<MediaPlayer> m_player;
};

// A playlist handed to the player as a whole (a disc's tracks).
class PlayerPlaylistObject {
public:
    explicit PlayerPlaylistObject(QStringList urls, QStringList engineOptions = {});
    const QStringList &urls() const { return m_urls; }
    // Engine options that go with the list ("cdrom-device=/dev/sr0").
    const QStringList &engineOptions() const { return m_options; }

private:
    QStringList m_urls;
    QStringList m_options;
};

// One optical drive.
class PlayerCdromObject {
public:
    virtual ~PlayerCdromObject() = default;
    virtual QString device() const = 0;
    // Yes when the drive holds no playable disc.
    virtual bool driveTest() = 0;
    virtual void eject() = 0;
    virtual std::shared_ptr<PlayerPlaylistObject> playlist() = 0;
};

// The machine's optical drives.
class PlayerCdromCollectionObject {
public:
    virtual ~PlayerCdromCollectionObject() = default;
    virtual int count() const = 0;
    virtual std::shared_ptr<PlayerCdromObject> item(int index) const = 0;
};

class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    QString URL() const;
    void setURL(const QString &url);
    int playState() const;
    int openState() const;
    bool fullScreen() const;
    void setFullScreen(bool on);
    bool stretchToFit() const;
    void setStretchToFit(bool on);

    std::shared_ptr<PlayerControlsObject> controls();
    std::shared_ptr<PlayerSettingsObject> settings();
    std::shared_ptr<PlayerMediaObject> currentMedia();
    std::shared_ptr<PlayerNetworkObject> network();
    std::shared_ptr<PlayerCdromCollectionObject> cdromCollection();
    void setCurrentPlaylist(const std::shared_ptr<PlayerPlaylistObject> &playlist);
    void close();

    // Tests give the component a drive collection of their own.
    using DriveCollectionFactory = std::function<std::shared_ptr<PlayerCdromCollectionObject>()>;
    void setDriveCollectionFactory(DriveCollectionFactory factory);

    // Loads the playback engine on a pool thread, so that the first open
    // does not wait for it. The engine loads on first use in any case.
    static void preloadEngine();

    // Whether media is open (playing, paused or ready) with a video track
    // selected. The engine reports its choice shortly after it opens the
    // media, so this may turn true a moment after playing starts.
    bool hasVideo() const;
    // Loads a subtitle file for the media open now and shows it at once.
    void addSubtitle(const QString &path);
    // The window that holds the video in full screen, nullptr before the
    // first full screen.
    QWidget *fullScreenWindow() const;

signals:
    void OpenStateChange(int NewState);
    void StatusChange();
    void DoubleClick(int x, int y, int keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class PlayerControlsObject;
    friend class PlayerSettingsObject;
    friend class PlayerMediaObject;
    friend class PlayerNetworkObject;
    friend class MediaPlayerEngineAccess;
    struct Private;

    // Transport and settings, reached through the sub-objects.
    void play();
    void pause();
    void stop();
    double position() const;
    QString positionText() const;
    void seek(double seconds);
    int volumeSetting() const;
    void setVolume(int volume);
    int balanceSetting() const;
    void setBalance(int balance);
    bool autoStartSetting() const;
    void setAutoStart(bool on);
    QString itemDuration(quint64 item) const;
    int bufferingPercent() const;
    int downloadPercent() const;

    // Engine and video surface, made at the first operation that needs them.
    bool ensureCore();
    void ensureSurface();
    void applyAudioFilter();
    void startLoad(bool newItem, bool playNow);
    void issueLoad();
    void onSurfaceReady();

    // Engine events: each one only queues notifications; drainEvents emits
    // them after it, so a handler never sees a half-handled event.
    void drainEvents();
    void handleEvent(mpv_event *event);
    void handleEntryEnd(const mpv_event_end_file *end);
    void forgetEntry();
    void noteDuration(double seconds);
    void openIfReady();
    void handleEndReached();
    void handleEndOfMedia();
    void failOpen();
    void unloadEngine();
    void updatePlayState();

    // Notifications, emitted in order with the reported state already set.
    void queuePlayState(int state);
    void queueOpenState(int state);
    bool flush();

    void handleDoubleClick(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void deleteWidgetSafely(QWidget *widget);

    std::unique_ptr<Private> d;
};
