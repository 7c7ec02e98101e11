// "播放CD/VCD/DVD": the first drive the player knows either opens (drive
// test yes) or has its playlist played (no, twice). There is no optical drive
// here: the tests give the player a drive collection of their own, whose
// playlists are WAV files the test writes and the real engine plays.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>
#include <QSlider>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <linux/cdrom.h>
#include <memory>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "platform/player/CdromDrives.h"
#include "platform/player/MediaPlayer.h"
#include "playback/Disc.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

// Counts what the player asked of one scripted drive, so each test can compare the calls the disc
// routine made against what it expected.
struct DriveLog {
    int tests = 0;
    int ejects = 0;
    int playlists = 0;
    int playStateAtPlaylist = -1; // the player's state when the playlist was taken
    // Held weakly so the log itself keeps no playlist alive; expired() then shows whether anyone
    // else still holds the one last handed out.
    std::weak_ptr<PlayerPlaylistObject> lastPlaylist;
};

// A drive whose driveTest answers come from a list, one per call in order, and whose playlist is
// made of the WAV paths it was given.
class ScriptedDrive : public PlayerCdromObject {
public:
    ScriptedDrive(QList<bool> answers, QStringList tracks, MediaPlayer *player)
        : m_answers(std::move(answers)), m_tracks(std::move(tracks)), m_player(player)
    { }
    QString device() const override { return QStringLiteral("/dev/test-drive"); }
    bool driveTest() override
    {
        // QList::value gives the default for an index past the end, so answers beyond the list are
        // true: with answers {false} the first test says no and every later one says yes. An empty
        // list answers yes every time.
        const bool answer = m_answers.value(log.tests, true);
        ++log.tests;
        return answer;
    }
    void eject() override { ++log.ejects; }
    std::shared_ptr<PlayerPlaylistObject> playlist() override
    {
        ++log.playlists;
        // Records the player's state at the moment the playlist is taken; -1 once the player is
        // gone, since the QPointer is then null.
        log.playStateAtPlaylist = m_player ? m_player->playState() : -1;
        // Each call builds a new playlist, so lastPlaylist always refers to the latest one.
        auto list = std::make_shared<PlayerPlaylistObject>(m_tracks);
        log.lastPlaylist = list;
        return list;
    }
    // Public so the tests read the counts directly.
    DriveLog log;

private:
    QList<bool> m_answers;
    QStringList m_tracks;
    // A QPointer so a destroyed player shows up as null instead of leaving a dangling pointer.
    QPointer<MediaPlayer> m_player;
};

// A drive collection that returns the drives it was given and records every index the player asks
// for.
class ScriptedCollection : public PlayerCdromCollectionObject {
public:
    explicit ScriptedCollection(QList<std::shared_ptr<ScriptedDrive>> drives) : m_drives(std::move(drives)) { }
    int count() const override { return int(m_drives.size()); }
    std::shared_ptr<PlayerCdromObject> item(int index) const override
    {
        // itemsAsked is mutable because item() is const.
        itemsAsked << index;
        // For an index out of range, value() gives an empty pointer, so the player sees no drive
        // there.
        return m_drives.value(index);
    }
    mutable QList<int> itemsAsked;

private:
    QList<std::shared_ptr<ScriptedDrive>> m_drives;
};

// Gives the player the collection at every cdromCollection call.
void giveDrives(MainWindow *w, const std::shared_ptr<ScriptedCollection> &collection)
{
    // The factory captures the same shared collection, so each call returns that one object and
    // the tests can compare State.DiscDrives with it by address.
    w->播放器->setDriveCollectionFactory([collection] { return collection; });
}

// Writes a WAV of the given length into the fixture's run directory and returns its path, or an
// empty string when writing fails.
QString writeTrack(const ProgramFixture &fixture, const QString &name, double seconds = 3.0)
{
    const QString path = fixture.runDir() + u'/' + name;
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// The machine's drive as the player lists it, its driver replaced by reader.
class ReaderCollection : public PlayerCdromCollectionObject {
public:
    // A single-drive collection built on the real Linux drive class, with its status read done by
    // the given reader instead of the driver.
    ReaderCollection(QString device, LinuxCdromDrive::StatusReader reader)
        : m_device(std::move(device)), m_reader(std::move(reader))
    { }
    int count() const override { return 1; }
    std::shared_ptr<PlayerCdromObject> item(int index) const override
    {
        // Each item(0) call makes a fresh drive around the same reader; any other index gives
        // null.
        return index == 0 ? std::make_shared<LinuxCdromDrive>(m_device, m_reader) : nullptr;
    }

private:
    QString m_device;
    LinuxCdromDrive::StatusReader m_reader;
};

// The argument that makes main run the child process of stuckDriveDoesNotHoldTheExit instead of
// the tests.
const char *const StuckDriveChild = "--stuck-drive-child";

// How long the end of the process may take once its window is closed: a
// few ms on a quiet machine. The bound allows for a machine busy with other
// tests, and for the sanitizer build, whose leak check at the very end scans
// every thread and the whole heap. A thread the exit waited for would hold it
// for good.
#ifdef VEKO_SANITIZED_BUILD
constexpr int kExitBoundMs = 20000;
#else
constexpr int kExitBoundMs = 5000;
#endif

// The child's part of stuckDriveDoesNotHoldTheExit: a window whose drive
// never answers, the disc command chosen several times, then the window
// closed as the user does; the process then returns from main.
int runStuckDriveChild()
{
    {
        // The inner block ends before "closed" is printed, so the fixture, and with it the window,
        // is gone by the time the parent sees the word and starts timing.
        ProgramFixture fixture;
        MainWindow *w = fixture.start();
        // A semaphore with no permits: acquire() blocks for good, so every status read on this
        // drive hangs.
        auto never = std::make_shared<QSemaphore>(); // never released
        auto collection = std::make_shared<ReaderCollection>(QStringLiteral("/dev/sr-stuck"), [never](const QString &) {
            never->acquire();
            // Never reached; it only gives the lambda the return type the reader needs.
            return CDS_AUDIO;
        });
        w->播放器->setDriveCollectionFactory([collection] { return collection; });
        // Four choices, so several reads of the stuck drive can be pending when the window closes.
        for (int i = 0; i < 4; ++i)
            ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
        fixture.stop();
    }
    std::puts("closed");
    // Flushed at once because stdout to a pipe is buffered, and the parent waits on this word
    // before it starts the clock.
    std::fflush(stdout);
    return 0;
}

// True only in wmppsPlaying; paused or stopped both count as not playing.
bool playing(MainWindow *w)
{
    return w->播放器->playState() == wmppsPlaying;
}

} // namespace

class TestDisc : public QObject {
    Q_OBJECT
private slots:
    void followsTheDriveTest_data();
    void followsTheDriveTest();
    void noDriveDoesNothing();
    void onlyTheFirstDriveIsConsulted();
    void stopsOtherMediaFirst();
    void keepsVolumeBalanceHistoryAndMedia();
    void realDriveListing();
    void stuckDriveDoesNotHoldTheExit();
};

// Each row gives the drive's answers, then the expected number of drive tests, ejects and whether
// the disc plays. {true}: one yes, the tray opens. {false, false}: two noes, the playlist is
// taken. {false, true}: the second yes opens nothing.
void TestDisc::followsTheDriveTest_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("tests");
    QTest::addColumn<int>("ejects");
    QTest::addColumn<bool>("plays");
    QTest::newRow("yes: the drive opens") << QList<bool>{true} << 1 << 1 << false;
    QTest::newRow("no, no: the disc plays") << QList<bool>{false, false} << 2 << 0 << true;
    QTest::newRow("no, then yes: nothing") << QList<bool>{false, true} << 2 << 0 << false;
}

void TestDisc::followsTheDriveTest()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, tests);
    QFETCH(int, ejects);
    QFETCH(bool, plays);
    ProgramFixture fixture;
    const QString track = writeTrack(fixture, QStringLiteral("track01.wav"));
    QVERIFY(!track.isEmpty());
    MainWindow *w = fixture.start();
    auto drive = std::make_shared<ScriptedDrive>(answers, QStringList{track}, w->播放器);
    auto collection = std::make_shared<ScriptedCollection>(QList<std::shared_ptr<ScriptedDrive>>{drive});
    giveDrives(w, collection);

    // Choosing the item runs the routine once.
    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    QCOMPARE(drive->log.tests, tests);
    QCOMPARE(drive->log.ejects, ejects);
    QCOMPARE(drive->log.playlists, plays ? 1 : 0);
    // Only the first drive, index 0, is ever fetched.
    QCOMPARE(collection->itemsAsked, QList<int>{0});
    // Both cells stay held after the routine.
    QCOMPARE(State.DiscDrives.get(), collection.get());
    QCOMPARE(State.DiscDrive.get(), drive.get());
    // The routine's own playlist holder is released on every path.
    QVERIFY(drive->log.lastPlaylist.expired());

    if (plays) {
        // The track lasts 3 s; the position has to move more than 0.3 s past where it was seen
        // playing, which shows the engine really plays the WAV rather than only reporting a state.
        QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
        const double start = State.PlayerControls->currentPosition();
        QTRY_VERIFY2_WITH_TIMEOUT(State.PlayerControls->currentPosition() > start + 0.3,
            qPrintable(QString::number(State.PlayerControls->currentPosition())), 10000);
    } else {
        // A short wait so a playback that started late would still be caught.
        QTest::qWait(300);
        QVERIFY(!playing(w));
    }
}

// An empty collection: the routine takes the collection, asks for no drive and leaves the drive
// cell as it was.
void TestDisc::noDriveDoesNothing()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    auto earlier = std::make_shared<ScriptedDrive>(QList<bool>{}, QStringList{}, w->播放器);
    // Set beforehand so the test can see the routine neither replaces nor tests an older drive.
    State.DiscDrive = earlier;
    auto empty = std::make_shared<ScriptedCollection>(QList<std::shared_ptr<ScriptedDrive>>{});
    giveDrives(w, empty);
    const int stateBefore = w->播放器->playState();

    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    QCOMPARE(State.DiscDrives.get(), empty.get());
    QVERIFY(empty->itemsAsked.isEmpty());
    QCOMPARE(State.DiscDrive.get(), earlier.get());
    QCOMPARE(earlier->log.tests, 0);
    QCOMPARE(w->播放器->playState(), stateBefore);
    // No dialog was raised for the missing drive.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDisc::onlyTheFirstDriveIsConsulted()
{
    ProgramFixture fixture;
    const QString track = writeTrack(fixture, QStringLiteral("track.wav"));
    MainWindow *w = fixture.start();
    // The first drive is empty (yes: it opens); the second holds a disc.
    auto first = std::make_shared<ScriptedDrive>(QList<bool>{true}, QStringList{}, w->播放器);
    // The second drive would play if it were consulted; its untouched log shows it never was.
    auto second = std::make_shared<ScriptedDrive>(QList<bool>{false, false}, QStringList{track}, w->播放器);
    auto collection = std::make_shared<ScriptedCollection>(QList<std::shared_ptr<ScriptedDrive>>{first, second});
    giveDrives(w, collection);

    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    QCOMPARE(collection->itemsAsked, QList<int>{0});
    QCOMPARE(first->log.ejects, 1);
    QCOMPARE(second->log.tests, 0);
    QCOMPARE(second->log.playlists, 0);
    QCOMPARE(State.DiscDrive.get(), first.get());

    // A second choice asks the first drive again, never the second.
    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    // The parentheses keep the comma inside the list from splitting the macro's arguments.
    QCOMPARE(collection->itemsAsked, (QList<int>{0, 0}));
    QCOMPARE(first->log.tests, 2);
    QCOMPARE(second->log.tests, 0);
}

// A 20-second file is playing when the disc is chosen; the player must already be stopped when the
// playlist is taken.
void TestDisc::stopsOtherMediaFirst()
{
    ProgramFixture fixture;
    const QString other = writeTrack(fixture, QStringLiteral("other.wav"), 20.0);
    const QString track = writeTrack(fixture, QStringLiteral("disc.wav"));
    MainWindow *w = fixture.start();
    StartPlayback(other);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
    auto drive = std::make_shared<ScriptedDrive>(QList<bool>{false, false}, QStringList{track}, w->播放器);
    giveDrives(w, std::make_shared<ScriptedCollection>(QList<std::shared_ptr<ScriptedDrive>>{drive}));

    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    QCOMPARE(drive->log.playlists, 1);
    QCOMPARE(drive->log.playStateAtPlaylist, int(wmppsStopped));
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
    // The disc's track plays now, from its start, not the 20-second file.
    QVERIFY(State.PlayerControls->currentPosition() < 2.5);
    // The 20-second file's duration would start with "20", so the current media has to be the disc
    // track.
    QVERIFY(!w->播放器->currentMedia()->getItemInfo(QStringLiteral("Duration")).startsWith(QStringLiteral("20")));
}

void TestDisc::keepsVolumeBalanceHistoryAndMedia()
{
    ProgramFixture fixture;
    const QString track = writeTrack(fixture, QStringLiteral("disc.wav"));
    // A config with an Openlist entry and one Notelist entry, so there is a history to compare
    // before and after.
    fixture.writeConfig("[Program]\r\nOpenlist=/somewhere\r\n[Notelist]\r\n1=/music/a.wav\r\n");
    MainWindow *w = fixture.start();
    w->滑块条_音量->setValue(3);
    w->滑块条_声道->setValue(15);
    const int volume = State.PlayerSettings->volume();
    const int balance = State.PlayerSettings->balance();
    const QByteArray config = fixture.readConfig();
    QStringList history;
    // Records each history item's text together with its visibility, so a hidden item that became
    // shown counts as a change too.
    for (QAction *item : w->历史)
        history << item->text() + (item->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    const auto media = State.CurrentMedia;

    auto drive = std::make_shared<ScriptedDrive>(QList<bool>{false, false}, QStringList{track}, w->播放器);
    giveDrives(w, std::make_shared<ScriptedCollection>(QList<std::shared_ptr<ScriptedDrive>>{drive}));
    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);

    QCOMPARE(w->滑块条_音量->value(), 3);
    QCOMPARE(w->滑块条_声道->value(), 15);
    QCOMPARE(State.PlayerSettings->volume(), volume);
    QCOMPARE(State.PlayerSettings->balance(), balance);
    // The config bytes stay the same: playing the disc writes nothing to it.
    QCOMPARE(fixture.readConfig(), config);
    QStringList after;
    for (QAction *item : w->历史)
        after << item->text() + (item->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    QCOMPARE(after, history);
    // The program's own current-media cell is left as it was.
    QCOMPARE(State.CurrentMedia, media);
}

void TestDisc::realDriveListing()
{
    // Any sr* entry under /sys/block is an optical drive the test must not touch.
    const QStringList drives = QDir(QStringLiteral("/sys/block")).entryList({QStringLiteral("sr*")}, QDir::AllEntries);
    if (!drives.isEmpty())
        QSKIP("this machine has an optical drive: choosing the item could open its tray");
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    // The player's own listing, with no factory set, has to be a non-null collection with zero
    // drives.
    const auto collection = w->播放器->cdromCollection();
    QVERIFY(collection);
    QCOMPARE(collection->count(), 0);
    const int stateBefore = w->播放器->playState();
    ProgramFixture::choose(w->menuItem(QStringLiteral("播放光盘")));
    QVERIFY(State.DiscDrives);
    QCOMPARE(State.DiscDrives->count(), 0);
    // With no drives, no drive is taken into the cell.
    QVERIFY(!State.DiscDrive);
    QCOMPARE(w->播放器->playState(), stateBefore);
    QVERIFY(!QApplication::activeModalWidget());
}

// A driver that never answers keeps no thread the exit waits for: once the
// window is closed, the process ends.
void TestDisc::stuckDriveDoesNotHoldTheExit()
{
    // Runs this same binary with the child argument; stderr is passed through, stdout is read for
    // the "closed" word.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(StuckDriveChild)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray output;
    // Polls until the word arrives or the child ends, within 60 s for startup and the four
    // choices.
    QVERIFY(QTest::qWaitFor(
        [&] {
            child.waitForReadyRead(50);
            output += child.readAllStandardOutput();
            return output.contains("closed") || child.state() == QProcess::NotRunning;
        },
        60000));
    // A child that ended without printing fails here with whatever it wrote.
    QVERIFY2(output.contains("closed"), output.constData());
    QElapsedTimer clock;
    clock.start();
    // Timing starts only after the window has closed; waitForFinished returns false when the bound
    // runs out.
    const bool ended = child.waitForFinished(kExitBoundMs);
    if (!ended) {
        // Killed so a stuck child does not outlive the test run.
        child.kill();
        child.waitForFinished();
    }
    QVERIFY2(ended, "the process did not end after its window was closed");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    qInfo("ended %lld ms after the window closed", clock.elapsed());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Exactly one argument, the child flag, selects the child; QApplication is built first because
    // the child opens a window too.
    if (argc == 2 && std::strcmp(argv[1], StuckDriveChild) == 0)
        return runStuckDriveChild();
    // A fixed 96 DPI keeps widget sizes the same on every machine the tests run on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDisc test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_disc.moc"
