// The player component's optical drives (injected, and the machine's own
// listing) and its full-screen window with double-clicks.
#include "MediaFolder.h"
#include "platform/player/CdromDrives.h"
#include "platform/player/MediaPlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <linux/cdrom.h>
#include <QTest>
#include <memory>

namespace {

// A fake optical drive: no hardware can be driven here.
class FakeDrive : public PlayerCdromObject {
public:
    FakeDrive(QString device, bool empty) : m_device(std::move(device)), m_empty(empty) { }
    QString device() const override { return m_device; }
    bool driveTest() override { return m_empty; }
    void eject() override { ++ejects; }
    std::shared_ptr<PlayerPlaylistObject> playlist() override
    {
        return std::make_shared<PlayerPlaylistObject>(
            QStringList{QStringLiteral("dvd://")}, QStringList{QStringLiteral("dvd-device=") + m_device});
    }
    int ejects = 0;

private:
    QString m_device;
    bool m_empty;
};

class FakeCollection : public PlayerCdromCollectionObject {
public:
    QList<std::shared_ptr<FakeDrive>> drives;
    int count() const override { return int(drives.size()); }
    std::shared_ptr<PlayerCdromObject> item(int index) const override { return drives.value(index); }
};

} // namespace

class TestMediaPlayerDrives : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void injectedDrives();
    void realDriveListing();
    void driveStatusOffTheWindowThread();
    void stuckDriverKeepsOneThread();
    void oneAnswerServesConsecutiveQuestions();
    void fullScreenAndDoubleClick();

private:
    MediaFolder m_media;
};

void TestMediaPlayerDrives::initTestCase()
{
    QVERIFY(m_media.isValid());
}

void TestMediaPlayerDrives::injectedDrives()
{
    MediaPlayer player;
    auto collection = std::make_shared<FakeCollection>();
    collection->drives << std::make_shared<FakeDrive>(QStringLiteral("/dev/sr0"), true)
                       << std::make_shared<FakeDrive>(QStringLiteral("/dev/sr1"), false);
    player.setDriveCollectionFactory([collection] { return collection; });
    auto drives = player.cdromCollection();
    QCOMPARE(drives->count(), 2);
    auto first = drives->item(0);
    QCOMPARE(first->device(), QStringLiteral("/dev/sr0"));
    QVERIFY(first->driveTest());
    first->eject();
    QCOMPARE(collection->drives.at(0)->ejects, 1);
    QVERIFY(!drives->item(1)->driveTest());
    QCOMPARE(drives->item(1)->playlist()->engineOptions(), QStringList{QStringLiteral("dvd-device=/dev/sr1")});

    // A factory that gives nothing still gives an empty collection.
    player.setDriveCollectionFactory([] { return std::shared_ptr<PlayerCdromCollectionObject>(); });
    QCOMPARE(player.cdromCollection()->count(), 0);
}

void TestMediaPlayerDrives::realDriveListing()
{
    // The machine's own drives: as many as /sys/block lists (none here).
    MediaPlayer player;
    const int expected
        = int(QDir(QStringLiteral("/sys/block"))
                  .entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                  .size());
    QCOMPARE(player.cdromCollection()->count(), expected);

    // The listing itself, over a made-up block-device folder.
    QTemporaryDir sys;
    for (const char *name : {"sda", "sr1", "sr0", "sr10", "loop0"})
        QVERIFY(QDir(sys.path()).mkdir(QString::fromLatin1(name)));
    LinuxCdromCollection listing(sys.path());
    QCOMPARE(listing.devices(),
        (QStringList{QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1"), QStringLiteral("/dev/sr10")}));
    QCOMPARE(listing.count(), 3);
    QCOMPARE(listing.item(2)->device(), QStringLiteral("/dev/sr10"));
    QVERIFY(!listing.item(3));

    // A drive that cannot be opened holds no playable disc; its list is a DVD's.
    LinuxCdromDrive absent(m_media.path("no-such-drive"));
    QVERIFY(absent.driveTest());
    absent.eject();
    const auto list = absent.playlist();
    QCOMPARE(list->urls(), QStringList{QStringLiteral("dvd://")});
    QCOMPARE(list->engineOptions(), QStringList{QStringLiteral("dvd-device=") + m_media.path("no-such-drive")});
}

// The driver is asked on a pool thread; one that does not answer keeps the
// window's thread for the bound only, and counts as no playable disc. (A
// drive's driver cannot be made to stall here: the reader stands in for it.)
void TestMediaPlayerDrives::driveStatusOffTheWindowThread()
{
    QThread *askedOn = nullptr;
    LinuxCdromDrive audio(QStringLiteral("/dev/sr7"), [&askedOn](const QString &device) {
        askedOn = QThread::currentThread();
        return device == QLatin1String("/dev/sr7") ? CDS_AUDIO : -1;
    });
    QVERIFY(!audio.driveTest());
    QVERIFY(askedOn && askedOn != QThread::currentThread());
    QCOMPARE(audio.playlist()->urls(), QStringList{QStringLiteral("cdda://")});

    auto release = std::make_shared<QSemaphore>();
    LinuxCdromDrive stuck(QStringLiteral("/dev/sr8"), [release](const QString &) {
        release->acquire();
        return CDS_AUDIO;
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(stuck.driveTest());
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= LinuxCdromDrive::kStatusWaitMs - 50 && waited < LinuxCdromDrive::kStatusWaitMs + 2000,
        qPrintable(QString::number(waited)));
    // Its late answer goes nowhere: the drive is gone by then. Once it came,
    // the device is asked anew.
    release->release(2);
    bool answered = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            answered = answered || !LinuxCdromDrive(QStringLiteral("/dev/sr8"), [release](const QString &) {
                release->acquire();
                return CDS_AUDIO;
            }).driveTest();
            return answered;
        },
        5000));
}

// A driver that never answers: every later question of that device is
// answered at once ("no playable disc") without asking it again, its ejects
// wait behind the stuck request, and other drives still answer promptly.
void TestMediaPlayerDrives::stuckDriverKeepsOneThread()
{
    auto calls = std::make_shared<QAtomicInt>(0);
    auto never = std::make_shared<QSemaphore>(); // never released: the driver hangs
    const auto stuckReader = [calls, never](const QString &) {
        calls->fetchAndAddOrdered(1);
        never->acquire();
        return CDS_AUDIO;
    };
    {
        LinuxCdromDrive first(QStringLiteral("/dev/sr-stuck"), stuckReader);
        QVERIFY(first.driveTest());
        first.eject();
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 6; ++i) {
        LinuxCdromDrive again(QStringLiteral("/dev/sr-stuck"), stuckReader);
        QVERIFY(again.driveTest());
        QVERIFY(again.driveTest());
        again.eject();
        QCOMPARE(again.playlist()->urls(), QStringList{QStringLiteral("dvd://")});
    }
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(calls->loadAcquire(), 1);

    // Other drives are not kept waiting by it, however often it was asked.
    for (int i = 0; i < 4; ++i) {
        const QString device = QStringLiteral("/dev/sr-healthy%1").arg(i);
        LinuxCdromDrive healthy(device, [](const QString &) { return CDS_AUDIO; });
        clock.restart();
        QVERIFY(!healthy.driveTest());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }
}

// The routine asks a drive twice and then for its playlist: the driver is
// asked once. A later drive object of the same device asks anew.
void TestMediaPlayerDrives::oneAnswerServesConsecutiveQuestions()
{
    auto calls = std::make_shared<QAtomicInt>(0);
    const auto reader
        = [calls](const QString &) { return calls->fetchAndAddOrdered(1) == 0 ? CDS_AUDIO : CDS_NO_DISC; };
    {
        LinuxCdromDrive drive(QStringLiteral("/dev/sr-once"), reader);
        QVERIFY(!drive.driveTest());
        QVERIFY(!drive.driveTest());
        QCOMPARE(drive.playlist()->urls(), QStringList{QStringLiteral("cdda://")});
        QCOMPARE(calls->loadAcquire(), 1);
    }
    LinuxCdromDrive later(QStringLiteral("/dev/sr-once"), reader);
    QVERIFY(later.driveTest());
    QCOMPARE(calls->loadAcquire(), 2);
}

void TestMediaPlayerDrives::fullScreenAndDoubleClick()
{
    QWidget window;
    window.resize(320, 240);
    auto *player = new MediaPlayer(&window);
    player->setGeometry(10, 10, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QList<int>> clicks;
    QList<bool> fullScreenSeen;
    connect(player, &MediaPlayer::DoubleClick, this, [&](int x, int y, int keys) {
        clicks << QList<int>{x, y, keys};
        fullScreenSeen << player->fullScreen();
    });

    // Embedded: the double-click is reported, nothing else changes.
    QTest::mouseDClick(player, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 30));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.last(), (QList<int>{40, 30, 1}));
    QVERIFY(!player->fullScreen());

    // Full screen: a window of its own; a double-click is reported first,
    // while still in full screen, and then leaves it.
    player->setFullScreen(true);
    QVERIFY(player->fullScreen());
    QWidget *screenWindow = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MediaPlayerFullScreen"))
            screenWindow = w;
    }
    QVERIFY(screenWindow);
    QVERIFY(screenWindow->isVisible());
    QVERIFY(screenWindow->windowState() & Qt::WindowFullScreen);
    QTest::mouseDClick(screenWindow, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 6));
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.last(), (QList<int>{5, 6, 2}));
    QCOMPARE(fullScreenSeen.last(), true);
    QVERIFY(!player->fullScreen());
    QVERIFY(!screenWindow->isVisible());

    // Esc leaves as well; the setter works both ways.
    player->setFullScreen(true);
    QVERIFY(screenWindow->isVisible());
    QTest::keyClick(screenWindow, Qt::Key_Escape);
    QVERIFY(!player->fullScreen());
    player->setFullScreen(true);
    player->setFullScreen(false);
    QVERIFY(!player->fullScreen());
    QVERIFY(!screenWindow->isVisible());
    // Closed by the window system: full screen is left, nothing is lost.
    player->setFullScreen(true);
    QVERIFY(screenWindow->close() == false);
    QVERIFY(!player->fullScreen());
    QVERIFY(!screenWindow->isVisible());
    QVERIFY(window.isVisible());
    QCOMPARE(clicks.size(), 2);
}

QTEST_MAIN(TestMediaPlayerDrives)
#include "tst_mediaplayer_drives.moc"
