// The player's sub-objects: thin handles that reach the player through a
// guarded pointer, so one kept after the player is gone answers with
// nothing (empty text, 0) and does nothing.
#include "MediaPlayer.h"

// Stores the player pointer that every later call checks before it is used.
PlayerControlsObject::PlayerControlsObject(MediaPlayer *player) : m_player(player) { }

void PlayerControlsObject::play()
{
    if (m_player)
        m_player->play();
}

void PlayerControlsObject::pause()
{
    if (m_player)
        m_player->pause();
}

void PlayerControlsObject::stop()
{
    if (m_player)
        m_player->stop();
}

QString PlayerControlsObject::currentPositionString() const
{
    // The text comes from the player's own positionText, so its format is the player's.
    return m_player ? m_player->positionText() : QString();
}

double PlayerControlsObject::currentPosition() const
{
    return m_player ? m_player->position() : 0.0;
}

// Seconds are handed to the player's seek unchanged; no range check is done here.
void PlayerControlsObject::setCurrentPosition(double seconds)
{
    if (m_player)
        m_player->seek(seconds);
}

PlayerSettingsObject::PlayerSettingsObject(MediaPlayer *player) : m_player(player) { }

int PlayerSettingsObject::volume() const
{
    return m_player ? m_player->volumeSetting() : 0;
}

void PlayerSettingsObject::setVolume(int volume)
{
    if (m_player)
        m_player->setVolume(volume);
}

int PlayerSettingsObject::balance() const
{
    return m_player ? m_player->balanceSetting() : 0;
}

void PlayerSettingsObject::setBalance(int balance)
{
    if (m_player)
        m_player->setBalance(balance);
}

bool PlayerSettingsObject::autoStart() const
{
    return m_player ? m_player->autoStartSetting() : false;
}

void PlayerSettingsObject::setAutoStart(bool on)
{
    if (m_player)
        m_player->setAutoStart(on);
}

PlayerMediaObject::PlayerMediaObject(MediaPlayer *player, quint64 item) : m_player(player), m_item(item) { }

QString PlayerMediaObject::getItemInfo(const QString &attribute) const
{
    // Only the attribute "Duration" is answered, in any letter case ("duration" matches too); any
    // other attribute gives empty text, just as a missing player does.
    if (!m_player || attribute.compare(QLatin1String("Duration"), Qt::CaseInsensitive) != 0)
        return {};
    // m_item, fixed when the object is made, picks the item whose duration the player looks up.
    return m_player->itemDuration(m_item);
}

PlayerNetworkObject::PlayerNetworkObject(MediaPlayer *player) : m_player(player) { }

int PlayerNetworkObject::bufferingProgress() const
{
    // Zero also stands for a missing player, so it cannot be told apart from no progress.
    return m_player ? m_player->bufferingPercent() : 0;
}

int PlayerNetworkObject::downloadProgress() const
{
    return m_player ? m_player->downloadPercent() : 0;
}

// Unlike the other sub-objects, this one takes no player, only the URLs and engine options, which
// are moved in.
PlayerPlaylistObject::PlayerPlaylistObject(QStringList urls, QStringList engineOptions)
    : m_urls(std::move(urls)), m_options(std::move(engineOptions))
{ }
