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
//   (filled in by the implementation)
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

signals:
    void OpenStateChange(int NewState);
    void StatusChange();
    void DoubleClick(int x, int y, int keys);
};
