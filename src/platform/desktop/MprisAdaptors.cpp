/*
 * Maps D-Bus property reads onto MprisService getters and D-Bus method calls onto its request
 * signals. Values written from the bus are bounded or filtered before being passed on.
 */
#include "platform/desktop/MprisAdaptors.h"

#include "platform/desktop/MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) { }

QString MprisRootAdaptor::identity() const
{
    return m_service->identity().identity;
}
QString MprisRootAdaptor::desktopEntry() const
{
    return m_service->identity().desktopEntry;
}
QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return m_service->identity().uriSchemes;
}
QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return m_service->identity().mimeTypes;
}
void MprisRootAdaptor::Raise()
{
    // Only a signal is raised here; whatever is connected to raiseRequested decides how the window
    // is shown.
    emit m_service->raiseRequested();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) { }

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatusText();
}
QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}
double MprisPlayerAdaptor::volume() const
{
    return m_service->volume();
}
void MprisPlayerAdaptor::setVolume(double volume)
{
    // A volume written from the bus is clamped to 0.0–1.0, so 1.7 is requested as 1.0.
    emit m_service->volumeRequested(qBound(0.0, volume, 1.0));
}
qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->position();
}
QString MprisPlayerAdaptor::loopStatus() const
{
    return m_service->loopStatus();
}
void MprisPlayerAdaptor::setLoopStatus(const QString &status)
{
    // Only the three spelled values are passed on; any other text is ignored without an error.
    if (status == QLatin1String("None") || status == QLatin1String("Track") || status == QLatin1String("Playlist"))
        emit m_service->loopStatusRequested(status);
}
bool MprisPlayerAdaptor::shuffle() const
{
    return m_service->shuffle();
}
void MprisPlayerAdaptor::setShuffle(bool on)
{
    emit m_service->shuffleRequested(on);
}
bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->canGoNext();
}
bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->canGoPrevious();
}
void MprisPlayerAdaptor::Next()
{
    emit m_service->nextRequested();
}
void MprisPlayerAdaptor::Previous()
{
    emit m_service->previousRequested();
}
double MprisPlayerAdaptor::rate() const
{
    return m_service->rate();
}
void MprisPlayerAdaptor::setRate(double rate)
{
    // Any rate of 0 or below is a pause request; a positive rate is clamped, so a rate above
    // kMaximumRate is requested as kMaximumRate.
    if (rate <= 0)
        emit m_service->pauseRequested();
    else
        emit m_service->rateRequested(qBound(MprisService::kMinimumRate, rate, MprisService::kMaximumRate));
}
double MprisPlayerAdaptor::minimumRate() const
{
    return MprisService::kMinimumRate;
}
double MprisPlayerAdaptor::maximumRate() const
{
    return MprisService::kMaximumRate;
}
void MprisPlayerAdaptor::Pause()
{
    emit m_service->pauseRequested();
}
void MprisPlayerAdaptor::PlayPause()
{
    emit m_service->playPauseRequested();
}
void MprisPlayerAdaptor::Stop()
{
    emit m_service->stopRequested();
}
void MprisPlayerAdaptor::Play()
{
    emit m_service->playRequested();
}
void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    emit m_service->seekRequested(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // A request for another item than the current one, or outside it, is
    // ignored (the desktop's view was out of date).
    if (TrackId.path() != m_service->trackId() || Position < 0)
        return;
    emit m_service->positionRequested(Position);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    emit m_service->openUriRequested(Uri);
}
