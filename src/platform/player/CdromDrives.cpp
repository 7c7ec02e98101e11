#include "CdromDrives.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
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

// One device's requests, shared by every drive object of that device and by
// the thread that asks its driver. A driver that never answers keeps that one
// thread; the thread is detached, so nothing waits for it, not even the exit.
struct LinuxCdromDrive::DeviceRequests {
    std::mutex mutex;
    std::condition_variable answered;
    bool busy = false;        // a thread is inside the driver
    bool ejectWanted = false; // an eject asked while it was busy
    std::chrono::steady_clock::time_point busySince;
    quint64 answers = 0; // counts finished status requests
    int lastStatus = -1;
};

namespace {

// Never destroyed: detached threads may still hold a device's state at exit.
std::shared_ptr<LinuxCdromDrive::DeviceRequests> requestsOf(const QString &device)
{
    static std::mutex *mutex = new std::mutex;
    static auto *devices = new QHash<QString, std::shared_ptr<LinuxCdromDrive::DeviceRequests>>;
    const std::lock_guard<std::mutex> lock(*mutex);
    auto &entry = (*devices)[device];
    if (!entry)
        entry = std::make_shared<LinuxCdromDrive::DeviceRequests>();
    return entry;
}

void ejectNow(const QString &device)
{
    DeviceHandle handle(device);
    if (handle.fd() < 0)
        return;
    // A door locked by an earlier reader would refuse to open.
    ::ioctl(handle.fd(), CDROM_LOCKDOOR, 0);
    ::ioctl(handle.fd(), CDROMEJECT, 0);
}

// Runs one request of the device on a thread of its own (the caller has set
// busy), then any eject asked meanwhile; clears busy in the same step as it
// gives its last result, so that a question after it starts a new request.
void startRequest(
    std::shared_ptr<LinuxCdromDrive::DeviceRequests> requests, QString device, LinuxCdromDrive::StatusReader reader)
{
    std::thread([requests = std::move(requests), device = std::move(device), reader = std::move(reader)] {
        int status = -1;
        if (reader)
            status = reader(device);
        else
            ejectNow(device);
        std::unique_lock<std::mutex> lock(requests->mutex);
        if (reader) {
            requests->lastStatus = status;
            ++requests->answers;
        }
        while (requests->ejectWanted) {
            requests->ejectWanted = false;
            lock.unlock();
            ejectNow(device);
            lock.lock();
        }
        requests->busy = false;
        requests->answered.notify_all();
    }).detach();
}

} // namespace

LinuxCdromDrive::LinuxCdromDrive(QString device, StatusReader reader)
    : m_device(std::move(device)),
      m_reader(reader ? std::move(reader) : StatusReader(readDiscStatus)),
      m_requests(requestsOf(m_device))
{ }

int LinuxCdromDrive::discStatus()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    // The disc routine asks several questions in a row: one answer serves them.
    if (m_answeredAt && now - *m_answeredAt < std::chrono::milliseconds(kAnswerKeptMs))
        return m_lastStatus;

    std::unique_lock<std::mutex> lock(m_requests->mutex);
    const quint64 before = m_requests->answers;
    bool gotAnswer = false;
    for (;;) {
        if (m_requests->answers != before) {
            gotAnswer = true;
            break;
        }
        if (!m_requests->busy) {
            m_requests->busy = true;
            m_requests->busySince = Clock::now();
            startRequest(m_requests, m_device, m_reader);
        }
        // A request already under way is waited for until its own bound: a
        // driver stuck for longer gives no answer, and no second thread is
        // started while it is inside.
        const Clock::time_point deadline = m_requests->busySince + std::chrono::milliseconds(kStatusWaitMs);
        if (m_requests->answered.wait_until(lock, deadline) == std::cv_status::timeout) {
            gotAnswer = m_requests->answers != before;
            break;
        }
    }
    m_lastStatus = gotAnswer ? m_requests->lastStatus : -1;
    lock.unlock();
    m_answeredAt = Clock::now();
    return m_lastStatus;
}

bool LinuxCdromDrive::driveTest()
{
    return !isPlayableDisc(discStatus());
}

void LinuxCdromDrive::eject()
{
    // The tray takes a moment to move, and a busy drive answers late: the
    // window's thread does not wait for it. A drive inside a request gets the
    // eject after it.
    const std::lock_guard<std::mutex> lock(m_requests->mutex);
    if (m_requests->busy) {
        m_requests->ejectWanted = true;
        return;
    }
    m_requests->busy = true;
    m_requests->busySince = std::chrono::steady_clock::now();
    startRequest(m_requests, m_device, {});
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
