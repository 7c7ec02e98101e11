/*
 * Publishes a player's state on D-Bus at the MPRIS object path and turns setter calls into
 * PropertiesChanged signals. The constructor attaches the root and player adaptors as children,
 * and start exports them by registering this object with ExportAdaptors, then claims a bus name.
 * Each setter ignores an unchanged value, stores the new one and calls propertiesChanged, which
 * sends nothing until start has succeeded. The adaptors read the stored state back through the
 * getters, and the connection is kept by name so that later signals and the destructor reach the
 * same bus.
 */
#include "platform/desktop/MprisService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include "platform/Logging.h"
#include "platform/desktop/MprisAdaptors.h"
#include "platform/desktop/SessionBus.h"

namespace {

// The one path used to register, unregister and send PropertiesChanged.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

MprisService::MprisService(Identity identity, QObject *parent) : QObject(parent), m_identity(std::move(identity))
{
    // Only the player adaptor is kept, because notifySeeked emits through it.
    new MprisRootAdaptor(this);
    m_player = new MprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    // Without a successful start nothing was registered and m_connectionName is empty.
    if (!m_published)
        return;
    QDBusConnection bus(m_connectionName);
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(m_busName);
}

bool MprisService::start()
{
    // Checked first so that a session without an announced bus never gets one started.
    if (!SessionBusAvailable())
        return false;
    return start(QDBusConnection::sessionBus());
}

bool MprisService::start(const QDBusConnection &connection)
{
    // A second call after success returns false instead of publishing twice.
    if (m_published || !connection.isConnected())
        return false;
    QDBusConnection bus = connection;
    // The object is registered before the name, so when no name can be had it is unregistered
    // again below.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDesktop).noquote() << "media controls not published: the object path is taken -"
                                       << bus.lastError().message();
        return false;
    }
    // Another player holds the name: MPRIS names may carry an instance
    // suffix, and desktops list those too.
    const QString base = QStringLiteral("org.mpris.MediaPlayer2.") + m_identity.name;
    // With name "player" and pid 4321 this tries "org.mpris.MediaPlayer2.player", then
    // "org.mpris.MediaPlayer2.player.instance4321".
    for (const QString &name :
        {base, base + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (bus.registerService(name)) {
            m_busName = name;
            m_connectionName = bus.name();
            m_published = true;
            return true;
        }
    }
    qCWarning(lcDesktop).noquote() << "media controls not published: no bus name -" << bus.lastError().message();
    bus.unregisterObject(kObjectPath);
    return false;
}

void MprisService::setPlaybackStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("PlaybackStatus"), playbackStatusText()}});
}

void MprisService::setTrack(const QString &url, const QString &title, qint64 lengthUs)
{
    // Unchanged url, title and length send no signal.
    if (url == m_url && title == m_title && lengthUs == m_length)
        return;
    // A new item gets a new id; its length becoming known keeps it.
    if (url != m_url)
        ++m_trackNumber;
    // All three are stored because metadata() rebuilds the whole map from them.
    m_url = url;
    m_title = title;
    m_length = lengthUs;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("Metadata"), metadata()}});
}

void MprisService::setVolume(double volume)
{
    // Out-of-range requests are clamped: 1.7 becomes 1.0.
    volume = qBound(0.0, volume, 1.0);
    // Shifting both by 1.0 keeps the relative comparison from treating tiny differences near zero
    // as changes.
    if (qFuzzyCompare(volume + 1.0, m_volume + 1.0))
        return;
    m_volume = volume;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("Volume"), m_volume}});
}

void MprisService::setLoopStatus(const QString &status)
{
    if (status == m_loopStatus)
        return;
    m_loopStatus = status;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("LoopStatus"), m_loopStatus}});
}

void MprisService::setShuffle(bool on)
{
    if (on == m_shuffle)
        return;
    m_shuffle = on;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("Shuffle"), m_shuffle}});
}

void MprisService::setCanGoNext(bool can)
{
    if (can == m_canGoNext)
        return;
    m_canGoNext = can;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("CanGoNext"), m_canGoNext}});
}

void MprisService::setCanGoPrevious(bool can)
{
    if (can == m_canGoPrevious)
        return;
    m_canGoPrevious = can;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("CanGoPrevious"), m_canGoPrevious}});
}

void MprisService::setRate(double rate)
{
    // 8.0 becomes 4.0 and 0.1 becomes 0.25; the rate stays positive, so no shift is needed here.
    rate = qBound(kMinimumRate, rate, kMaximumRate);
    if (qFuzzyCompare(rate, m_rate))
        return;
    m_rate = rate;
    propertiesChanged(kPlayerInterface, {{QStringLiteral("Rate"), m_rate}});
}

void MprisService::notifySeeked(qint64 positionUs)
{
    // Seeked is a signal of the player interface, not a property, so it bypasses propertiesChanged
    // and its m_published check.
    emit m_player->Seeked(positionUs);
}

QString MprisService::playbackStatusText() const
{
    // Stopped breaks out to the shared return, so any unlisted value also reads "Stopped".
    switch (m_status) {
    case Status::Playing:
        return QStringLiteral("Playing");
    case Status::Paused:
        return QStringLiteral("Paused");
    case Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QString MprisService::trackId() const
{
    if (m_url.isEmpty())
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // The number grows only when the url changes: after three items it is ".../Track/3".
    return QStringLiteral("/org/mpris/MediaPlayer2/Track/") + QString::number(m_trackNumber);
}

QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId())));
    // With no item only the NoTrack id is sent.
    if (m_url.isEmpty())
        return map;
    map.insert(QStringLiteral("xesam:title"), m_title);
    map.insert(QStringLiteral("xesam:url"), m_url);
    // A negative length means unknown, so the key is left out.
    if (m_length >= 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(m_length));
    return map;
}

void MprisService::propertiesChanged(const QString &interface, const QVariantMap &changed)
{
    if (!m_published)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The empty list names no invalidated properties: changed values are always sent in full.
    signal << interface << changed << QStringList();
    QDBusConnection(m_connectionName).send(signal);
}
