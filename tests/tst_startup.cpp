// Start-up and shutdown of the program: state loaded from Config.ini, window
// texts, the player's sub-objects, and a clean close.
#include <QAction>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "platform/DropTarget.h"
#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/PendingEvents.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void windowAfterStartup();
    void playlistSetting_data();
    void playlistSetting();
    void programStateCellsStartEmptyAndAreReleased();
    void autoStartIsOffAfterStartup();
    void closingStopsPlayback();
    void destroyedUnclosedRunsNoEventPass_data();
    void destroyedUnclosedRunsNoEventPass();
};

void TestStartup::windowAfterStartup()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QCOMPARE(w->windowTitle(), QStringLiteral("Veko播放器v3.2"));
    QCOMPARE(w->标签_状态->text(), QString());
    QCOMPARE(w->标签_时间->text(), QString());
    QCOMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(w->滑块条_声道->value(), 10);
    QCOMPARE(State.SettingsPath, fixture.runDir() + QStringLiteral("/Config.ini"));
    QCOMPARE(State.SkinFolder, fixture.runDir() + QStringLiteral("/skin"));
    QVERIFY(State.PlayerControls);
    QVERIFY(State.PlayerSettings);
    // Start-up reads the file but writes nothing: no Config.ini comes into being.
    QVERIFY(!QFile::exists(fixture.configPath()));
    QVERIFY(w->isVisible());
}

void TestStartup::playlistSetting_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: no file
    QTest::addColumn<bool>("shown");
    QTest::newRow("1") << QByteArray("[Program]\nPlayerlist=1\n") << true;
    QTest::newRow("0") << QByteArray("[Program]\nPlayerlist=0\n") << false;
    QTest::newRow("2") << QByteArray("[Program]\nPlayerlist=2\n") << false;
    QTest::newRow("word") << QByteArray("[Program]\nPlayerlist=abc\n") << false;
    QTest::newRow("empty value") << QByteArray("[Program]\nPlayerlist=\n") << false;
    QTest::newRow("other case, CR LF") << QByteArray("[PROGRAM]\r\nplayerlist = 1\r\n") << true;
    QTest::newRow("no file") << QByteArray() << false;
}

void TestStartup::playlistSetting()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, shown);
    ProgramFixture fixture;
    if (!config.isEmpty())
        fixture.writeConfig(config);
    MainWindow *w = fixture.start();

    QCOMPARE(State.PlaylistPanelShown, shown ? 1 : 0);
    QCOMPARE(w->menuItem(QStringLiteral("影片列表"))->isChecked(), shown);
    // The first layout has applied the stored state.
    const int W = w->clientWidth();
    QCOMPARE(w->卷帘菜单->x() < W, shown);
    QCOMPARE(w->卷帘菜单->x(), shown ? W - 168 : W);
    if (!config.isEmpty())
        QCOMPARE(fixture.readConfig(), config); // start-up writes nothing
}

void TestStartup::programStateCellsStartEmptyAndAreReleased()
{
    CreateProgramState();
    QVERIFY(!State.PlayerControls && !State.PlayerSettings && !State.CurrentMedia && !State.PlayerNetwork
        && !State.DiscDrives && !State.DiscDrive);
    QCOMPARE(State.PlaylistPanelShown, 0);
    QCOMPARE(State.DurationSeconds, 0);
    QCOMPARE(State.PositionSeconds, 0);

    ProgramFixture fixture;
    fixture.start();
    std::weak_ptr<PlayerControlsObject> controls = State.PlayerControls;
    QVERIFY(!controls.expired());
    fixture.stop(); // closes the window, then runs the exit routine
    QVERIFY(controls.expired());
    QVERIFY(State.SettingsPath.isEmpty());
    QVERIFY(State.SkinFolder.isEmpty());
    // Releasing again, with every cell empty, does nothing.
    ReleaseProgramState();
}

void TestStartup::autoStartIsOffAfterStartup()
{
    ProgramFixture fixture;
    fixture.start();
    QVERIFY(!State.PlayerSettings->autoStart());
    QVERIFY(Main->播放器->stretchToFit());
}

void TestStartup::closingStopsPlayback()
{
    ProgramFixture fixture;
    fixture.start();
    QPointer<MediaPlayer> player = Main->播放器;
    Main->close();
    QTRY_VERIFY(Main.isNull());
    QVERIFY(player.isNull());
}

void TestStartup::destroyedUnclosedRunsNoEventPass_data()
{
    QTest::addColumn<bool>("duringDrop");
    QTest::newRow("media playing") << false;
    QTest::newRow("media playing, drop in progress") << true;
}

// A window deleted without being closed releases the player (which reports
// the stopped state) without running pending events inside its destructor:
// a timer that fires at every pass of the event loop must not fire while the
// delete runs. Passes run again once the window is gone.
void TestStartup::destroyedUnclosedRunsNoEventPass()
{
    QFETCH(bool, duringDrop);
    ProgramFixture fixture;
    const QString track = fixture.runDir() + QStringLiteral("/track.wav");
    MediaFixtures::WavSpec spec;
    spec.seconds = 20;
    QVERIFY(MediaFixtures::writeWav(track, spec));
    MainWindow *w = fixture.start();
    StartPlayback(track);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);

    bool deleting = false;
    int passesInside = 0;
    int passesAfter = 0;
    QTimer everyPass;
    everyPass.setInterval(0);
    connect(&everyPass, &QTimer::timeout, this, [&] { ++(deleting ? passesInside : passesAfter); });
    QPointer<MediaPlayer> player = w->播放器;
    const auto destroy = [&] {
        everyPass.start();
        deleting = true;
        delete Main.data();
        deleting = false;
    };
    if (duringDrop) {
        QStringList paths;
        for (int i = 0; i < 3000; ++i)
            paths << QStringLiteral("/m/file%1.wav").arg(i);
        QTimer::singleShot(0, this, destroy);
        emit w->拖放对象->filesDropped(paths.join(QStringLiteral("\r\n")));
    } else {
        destroy();
    }
    QVERIFY(Main.isNull());
    QVERIFY(player.isNull());
    QCOMPARE(passesInside, 0);
    QVERIFY(!EventPassesHeld());
    QTRY_VERIFY(passesAfter > 0);
    everyPass.stop();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
