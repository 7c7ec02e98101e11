// The desktop's remote control of a media player: MPRIS 2.2
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player) on the session
// bus. Desktop shells, panels and the media keys of GNOME and KDE talk to it.
//
// The service only publishes what it is told through its setters and turns
// every remote command into a request signal; it changes nothing itself.
// Without a session bus it stays unpublished and costs nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QDBusConnection;
class MprisPlayerAdaptor;

class MprisService : public QObject {
    Q_OBJECT
public:
    struct Identity {
        QString name;         // bus name suffix: org.mpris.MediaPlayer2.<name>
        QString identity;     // shown to the user
        QString desktopEntry; // the desktop entry's id, without ".desktop"
        QStringList uriSchemes;
        QStringList mimeTypes;
    };
    enum class Status { Stopped, Paused, Playing };

    explicit MprisService(Identity identity, QObject *parent = nullptr);
    ~MprisService() override;

    // Publishes the service on the connection (the session bus when none is
    // given). When the name is taken by another player, an instance-suffixed
    // name is used. False when there is no bus or no name could be had.
    bool start();
    bool start(const QDBusConnection &connection);
    // The bus name owned, empty when not published.
    QString busName() const { return m_busName; }

    // State shown to the desktop; each change raises PropertiesChanged.
    void setPlaybackStatus(Status status);
    // The current item; an empty url means none. lengthUs < 0: unknown.
    void setTrack(const QString &url, const QString &title, qint64 lengthUs);
    void setVolume(double volume);
    // "None", "Track" or "Playlist".
    void setLoopStatus(const QString &status);
    void setShuffle(bool on);
    void setCanGoNext(bool can);
    void setCanGoPrevious(bool can);
    // The playback speed; the range the desktop may ask for.
    static constexpr double kMinimumRate = 0.25;
    static constexpr double kMaximumRate = 4.0;
    void setRate(double rate);
    double rate() const { return m_rate; }
    // Read whenever the desktop asks for the position (microseconds).
    void setPositionSource(std::function<qint64()> source) { m_position = std::move(source); }
    // The position jumped (a seek): raises Seeked.
    void notifySeeked(qint64 positionUs);

    // Read by the bus adaptors.
    const Identity &identity() const { return m_identity; }
    QString playbackStatusText() const;
    QVariantMap metadata() const;
    QString trackId() const;
    double volume() const { return m_volume; }
    QString loopStatus() const { return m_loopStatus; }
    bool shuffle() const { return m_shuffle; }
    bool canGoNext() const { return m_canGoNext; }
    bool canGoPrevious() const { return m_canGoPrevious; }
    qint64 position() const { return m_position ? m_position() : 0; }

signals:
    void raiseRequested();
    void playRequested();
    void pauseRequested();
    void playPauseRequested();
    void stopRequested();
    // Relative seek by offsetUs (may be negative).
    void seekRequested(qint64 offsetUs);
    // Absolute position of the current item.
    void positionRequested(qint64 positionUs);
    void openUriRequested(const QString &uri);
    void volumeRequested(double volume);
    void nextRequested();
    void previousRequested();
    // Only the three values MPRIS defines are passed on.
    void loopStatusRequested(const QString &status);
    void shuffleRequested(bool on);
    void rateRequested(double rate);

private:
    void propertiesChanged(const QString &interface, const QVariantMap &changed);

    Identity m_identity;
    MprisPlayerAdaptor *m_player = nullptr;
    QString m_busName;
    QString m_connectionName;
    bool m_published = false;
    Status m_status = Status::Stopped;
    QString m_url;
    QString m_title;
    qint64 m_length = -1;
    quint64 m_trackNumber = 0;
    double m_volume = 1.0;
    QString m_loopStatus = QStringLiteral("None");
    bool m_shuffle = false;
    bool m_canGoNext = false;
    bool m_canGoPrevious = false;
    double m_rate = 1.0;
    std::function<qint64()> m_position;
};
