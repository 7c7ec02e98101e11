// The player component: the program's embedded media player over libmpv.
//
// It offers the members the program relies on (URL, playState, fullScreen,
// stretchToFit, the controls/settings/currentMedia/network/cdromCollection
// sub-objects, currentPlaylist, close) and raises OpenStateChange(int),
// StatusChange() and a double-click with (x, y, keys).
//
// State values are those of the WMPOpenState / WMPPlayState enumerations
// (PlayerStates.h). How the engine's events map onto them is the work of
// PlayerStateMachine (its header summarises the mapping, its test holds the
// exact sequences); this class owns the engine, feeds the machine its
// events and carries out its answers.
//
// A failed open (the media could not be opened, or the engine showed none of
// it before its end) is reported as OpenStateChange(6 PlaylistOpenNoMedia)
// and then StatusChange() with Ready - never as MediaEnded or Stopped,
// however the engine ended the media - and OpenFailed() right after the open
// state (an empty playlist also reports 6, but not OpenFailed). lastFailure()
// then says why, until the next load begins (MediaChanging); the engine's
// messages that explain it may come a moment later, then FailureExplained()
// follows. The failure and the engine's words also go to the log
// (veko.player, veko.engine; see platform/Logging.h).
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
// platforms such as offscreen. The area is black whenever nothing plays and
// while the media open has no picture.
// Full screen shows the video alone in a window of its own over the whole
// screen; Esc, a double-click or closing that window leaves it. A
// double-click raises DoubleClick(x, y, keys) first (keys: 1 Shift, 2 Ctrl,
// 4 Alt) and only then leaves full screen. The OpenGL surface is used only
// when the application sets Qt::AA_ShareOpenGLContexts before it starts, so
// that moving it to the full-screen window keeps its context.
#pragma once

#include "MediaTracks.h"
#include "PlayerDrives.h"
#include "PlayerFailure.h"
#include "PlayerStates.h"

#include <QPointer>
#include <QString>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class MediaPlayer;
struct EngineCommand;
struct mpv_event_log_message;
struct PlayerLoadConditions;
struct mpv_event;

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

class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    QString URL() const;
    void setURL(const QString &url);
    // Gives media that starts startSeconds in (the engine opens it there, no
    // seek after its first frame). Play after stop starts it from the
    // beginning again.
    void setURL(const QString &url, double startSeconds);
    // The duration of the media open now in seconds; -1 while unknown (not
    // yet open, a live stream).
    double mediaDuration() const;
    // Whether the engine can seek in the media open now (false while
    // nothing is open, and for live or other unseekable streams).
    bool isSeekable() const;
    int playState() const;
    int openState() const;
    bool fullScreen() const;
    void setFullScreen(bool on);
    // The picture keeps its shape either way; true lets it grow to fill the
    // area, false never enlarges it beyond its own size.
    bool stretchToFit() const;
    void setStretchToFit(bool on);
    // The media open now has a picture (a video track, cover art included);
    // false while nothing is open.
    bool hasVideo() const;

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

    // Starts loading the playback engine in the background, so that the
    // first open does not wait for it (once; later calls do nothing). The
    // engine loads on first use in any case.
    static void preloadEngine();

    // Whether media is open (playing, paused or ready) with a video track
    // selected. The engine reports its choice shortly after it opens the
    // media, so this may turn true a moment after playing starts (hasVideo
    // is true until the engine has said there is no track).
    bool hasVideoTrack() const;
    // Loads a subtitle file for the media open now and shows it at once.
    void addSubtitle(const QString &path);
    // The window that holds the video in full screen, nullptr before the
    // first full screen.
    QWidget *fullScreenWindow() const;
    // Shows a short message in the picture (the engine's on-screen display,
    // in the CJK font), in the window and in full screen; nothing while no
    // engine runs. For the user's own actions only.
    void showOsdMessage(const QString &text, int durationMs = 2000);
    // Shows the position bar in the picture for a moment.
    void showOsdProgress();

    // Picture, sound and position controls (MediaPlayerPicture.cpp). Each is
    // kept before the engine exists and applied when it is made; each lasts
    // across media until changed; none raises a state notification.

    // The picture's shape: 0 the media's own, otherwise width / height.
    double aspectOverride() const;
    void setAspectOverride(double ratio);
    // Playback speed, 1.0 normal; the pitch is kept.
    double speed() const;
    void setSpeed(double speed);
    // Which recorded channel plays on both speakers.
    enum class Channel { Both, Left, Right };
    Channel channel() const;
    void setChannel(Channel channel);
    // Silence without touching the volume.
    bool muted() const;
    void setMuted(bool on);
    // The media's position and duration in seconds as last reported (the
    // duration -1 while unknown).
    double duration() const;
    // The A-B loop: the clip between a and b repeats; -1 leaves a point
    // unset. Opening media clears both.
    double loopA() const;
    double loopB() const;
    void setLoop(double a, double b);
    // The chapters of the media open now, as the engine last reported them.
    struct Chapter {
        QString title; // empty when the media names none
        double start = 0;
    };
    QList<Chapter> chapters() const;
    // The chapter playing now, -1 before the first or without chapters.
    int currentChapter() const;
    void goToChapter(int index);
    // Saves the picture as shown (subtitles included) to path; the answer
    // comes as ScreenshotDone. False when it could not even be asked.
    bool saveScreenshot(const QString &path);

    // The audio and subtitle tracks of the media open now, as the engine last
    // reported them (read without waiting); empty unless media is open.
    // Choices and the delay belong to the media: the next one starts with
    // its own default tracks and no delay. None of them changes the open or
    // play state, so none raises a notification.
    QList<MediaTrack> tracks() const;
    // The tracks shown and heard (ids of tracks()); 0 for none.
    int audioTrack() const;
    int subtitleTrack() const;
    int secondarySubtitleTrack() const;
    void setAudioTrack(int id);
    // 0 hides the subtitle. A track shown as the second subtitle moves.
    void setSubtitleTrack(int id);
    // A second subtitle shown at the same time (above the picture's
    // middle); 0 hides it.
    void setSecondarySubtitleTrack(int id);
    // Seconds the subtitles come later (earlier when negative).
    double subtitleDelay() const;
    void setSubtitleDelay(double seconds);
    // Why the last open failed; kind None after a load began or when none
    // failed.
    PlayerFailure lastFailure() const;

signals:
    void OpenStateChange(int NewState);
    void StatusChange();
    void DoubleClick(int x, int y, int keys);
    // The chapter list changed (other media, or none).
    void chaptersChanged();
    void speedChanged(double speed);
    void ScreenshotDone(const QString &path, bool ok);
    // Raised after OpenStateChange(wmposPlaylistOpenNoMedia) of a failed open.
    void OpenFailed();
    // The engine explains itself after it has given up: lastFailure() of
    // the failed open changed (a more precise kind) after OpenFailed().
    void FailureExplained();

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
    // The picture controls applied to a newly made engine.
    void applyPictureSettings();
    // Takes the engine events the picture controls answer; true when taken.
    bool takePictureEvent(const mpv_event *event);
    PlayerLoadConditions prepareLoad();
    void awaitEngine();
    void onEngineLoaded();
    void onSurfaceReady();

    // The state machine's answers: its engine commands are carried out at
    // once; its notifications are raised by flush, in order, with the
    // reported state already set. False when a handler destroyed the player.
    bool execute(const EngineCommand &command);
    bool flush();
    // Raises one notification; false when its handler destroyed the player.
    auto deliverer(const QPointer<MediaPlayer> &self); // defined before its uses
    // The area is black while the media open has no picture.
    void showPictureIfAny();
    // The reason of a failed open, from what the engine said.
    void noteFailure();
    // A message of the engine: kept for the load under way, and a failure
    // already reported is explained anew; false when a handler destroyed
    // the player.
    bool takeEngineMessage(const mpv_event_log_message *message);
    void forgetFailure();
    // Takes the engine's events and feeds them to the state machine.
    void drainEvents();

    // A new media starts its own track choice; the engine's choice is
    // reviewed when it is known (MediaPlayerTracks.cpp).
    void startTrackChoice();
    void trackReported(int observed);
    void reviewSubtitleChoice();

    void handleDoubleClick(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void deleteWidgetSafely(QWidget *widget);

    std::unique_ptr<Private> d;
};
