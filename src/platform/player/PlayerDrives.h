// What the player takes from optical drives: a playlist to hand it as a
// whole, and the drive and drive-collection interfaces (CdromDrives.h has
// the machine's own; tests give their own).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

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
