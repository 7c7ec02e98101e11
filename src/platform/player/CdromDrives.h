// The machine's optical drives on Linux: the /dev/sr* block devices.
//
// The drive test opens the device without waiting for media
// (O_RDONLY | O_NONBLOCK) and asks the driver two questions:
//   CDROM_DRIVE_STATUS - anything but CDS_DISC_OK (no disc, tray open,
//                        drive not ready, no information) means "no disc";
//   CDROM_DISC_STATUS  - an audio, mixed, or data disc (CDS_AUDIO,
//                        CDS_MIXED, CDS_DATA_1/2, CDS_XA_2_1/2) is playable;
//                        CDS_NO_DISC, CDS_NO_INFO or an error is not.
// It answers yes (eject) when the drive holds no playable disc, and also
// when the device cannot be opened or queried. The questions are asked on a
// detached thread of their own, which the exit does not wait for: a drive
// spinning up or stuck in its driver keeps the window waiting for
// kStatusWaitMs at most, and a drive that has not answered by then counts as
// holding no playable disc. A device has at most one request under way: a
// question asked while its driver is still busy waits for that request (up
// to the same bound, counted from its start) instead of starting another.
// An answer serves the questions a drive object is asked in the following
// kAnswerKeptMs. Ejecting runs on such a thread too (or after the request
// under way): the call returns at once.
//
// A disc's playlist: audio and mixed discs play through "cdda://" with
// "cdrom-device=<device>", data discs (DVD, VCD) through "dvd://" with
// "dvd-device=<device>".
#pragma once

#include "PlayerDrives.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

class LinuxCdromDrive : public PlayerCdromObject {
public:
    // Reads a device's status as discStatus() answers; the driver's by default.
    using StatusReader = std::function<int(const QString &device)>;
    static constexpr int kStatusWaitMs = 3000;
    static constexpr int kAnswerKeptMs = 2000;
    struct DeviceRequests;

    explicit LinuxCdromDrive(QString device, StatusReader reader = {});
    QString device() const override { return m_device; }
    bool driveTest() override;
    void eject() override;
    std::shared_ptr<PlayerPlaylistObject> playlist() override;

private:
    // The CDROM_DISC_STATUS answer, or -1 when the drive has no disc ready.
    int discStatus();

    QString m_device;
    StatusReader m_reader;
    std::shared_ptr<DeviceRequests> m_requests;
    std::optional<std::chrono::steady_clock::time_point> m_answeredAt;
    int m_lastStatus = -1;
};

class LinuxCdromCollection : public PlayerCdromCollectionObject {
public:
    // Lists the drives now; sysBlockDir is where the block devices are
    // listed (tests may point it elsewhere).
    explicit LinuxCdromCollection(const QString &sysBlockDir = QStringLiteral("/sys/block"));
    int count() const override { return int(m_devices.size()); }
    std::shared_ptr<PlayerCdromObject> item(int index) const override;
    const QStringList &devices() const { return m_devices; }

private:
    QStringList m_devices;
};
