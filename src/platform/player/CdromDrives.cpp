#include "CdromDrives.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every path.
class DeviceHandle {
public:
    explicit DeviceHandle(const QString &device)
        : m_fd(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    { }
    ~DeviceHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DeviceHandle(const DeviceHandle &) = delete;
    DeviceHandle &operator=(const DeviceHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool isAudioDisc(int status)
{
    return status == CDS_AUDIO || status == CDS_MIXED;
}

bool isPlayableDisc(int status)
{
    switch (status) {
    case CDS_AUDIO:
    case CDS_MIXED:
    case CDS_DATA_1:
    case CDS_DATA_2:
    case CDS_XA_2_1:
    case CDS_XA_2_2:
        return true;
    default:
        return false;
    }
}

// The driver's answer, asked on the calling thread.
int readDiscStatus(const QString &device)
{
    DeviceHandle handle(device);
    if (handle.fd() < 0)
        return -1;
    if (::ioctl(handle.fd(), CDROM_DRIVE_STATUS, CDSL_CURRENT) != CDS_DISC_OK)
        return -1;
    return ::ioctl(handle.fd(), CDROM_DISC_STATUS, 0);
}

} // namespace

LinuxCdromDrive::LinuxCdromDrive(QString device, StatusReader reader)
    : m_device(std::move(device)), m_reader(reader ? std::move(reader) : StatusReader(readDiscStatus))
{
}

int LinuxCdromDrive::discStatus() const
{
    // The answer is shared with the pool thread, which may outlive this call
    // (and this drive) when the driver answers late.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> status = answer->get_future();
    QThreadPool::globalInstance()->start(
        [reader = m_reader, device = m_device, answer] { answer->set_value(reader(device)); });
    if (status.wait_for(std::chrono::milliseconds(kStatusWaitMs)) != std::future_status::ready)
        return -1;
    return status.get();
}

bool LinuxCdromDrive::driveTest()
{
    return !isPlayableDisc(discStatus());
}

void LinuxCdromDrive::eject()
{
    // The tray takes a moment to move, and a busy drive answers late: the
    // window's thread does not wait for it.
    QThreadPool::globalInstance()->start([device = m_device] {
        DeviceHandle handle(device);
        if (handle.fd() < 0)
            return;
        // A door locked by an earlier reader would refuse to open.
        ::ioctl(handle.fd(), CDROM_LOCKDOOR, 0);
        ::ioctl(handle.fd(), CDROMEJECT, 0);
    });
}

std::shared_ptr<PlayerPlaylistObject> LinuxCdromDrive::playlist()
{
    if (isAudioDisc(discStatus()))
        return std::make_shared<PlayerPlaylistObject>(
            QStringList{QStringLiteral("cdda://")}, QStringList{QStringLiteral("cdrom-device=") + m_device});
    return std::make_shared<PlayerPlaylistObject>(
        QStringList{QStringLiteral("dvd://")}, QStringList{QStringLiteral("dvd-device=") + m_device});
}

LinuxCdromCollection::LinuxCdromCollection(const QString &sysBlockDir)
{
    const QStringList names
        = QDir(sysBlockDir)
              .entryList({QStringLiteral("sr*")}, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        m_devices.append(QStringLiteral("/dev/") + name);
    // sr2 before sr10.
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(m_devices.begin(), m_devices.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

std::shared_ptr<PlayerCdromObject> LinuxCdromCollection::item(int index) const
{
    if (index < 0 || index >= m_devices.size())
        return nullptr;
    return std::make_shared<LinuxCdromDrive>(m_devices.at(index));
}
