// Volume and balance: the two small sliders and what reaches the player.
#include <QSlider>
#include <QTest>

#include "ProgramFixture.h"
#include "shell/ProgramState.h"
#include "status/AudioSliders.h"
#include "ui/MainWindow.h"

class TestAudio : public QObject {
    Q_OBJECT
private slots:
    void startsAtFullVolumeAndCentre();
    void volumeFollowsSlider_data();
    void volumeFollowsSlider();
    void balanceFollowsSlider_data();
    void balanceFollowsSlider();
    void resetBringsBothBack();
};

void TestAudio::startsAtFullVolumeAndCentre()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QCOMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(w->滑块条_声道->value(), 10);
    QVERIFY(State.PlayerSettings);
    QCOMPARE(State.PlayerSettings->volume(), 100);
    QCOMPARE(State.PlayerSettings->balance(), 0);
}

void TestAudio::volumeFollowsSlider_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("volume");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 10;
    QTest::newRow("7") << 7 << 70;
    QTest::newRow("9") << 9 << 90;
    QTest::newRow("10") << 10 << 100;
}

void TestAudio::volumeFollowsSlider()
{
    QFETCH(int, position);
    QFETCH(int, volume);
    QCOMPARE(VolumeForPosition(position), volume);

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    // Start from the other end so that the slider really moves.
    w->滑块条_音量->setValue(position == 10 ? 0 : 10);
    // The user drags the slider: its position-changed notification applies it.
    w->滑块条_音量->setValue(position);
    QCOMPARE(State.PlayerSettings->volume(), volume);
    // Applying again without a change writes the same value.
    State.PlayerSettings->setVolume(55);
    ApplyVolume();
    QCOMPARE(State.PlayerSettings->volume(), volume);
}

void TestAudio::balanceFollowsSlider_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("balance");
    QTest::newRow("0") << 0 << -100;
    QTest::newRow("1") << 1 << -90;
    QTest::newRow("5") << 5 << -50;
    QTest::newRow("9") << 9 << -10;
    QTest::newRow("10") << 10 << 0;
    QTest::newRow("11") << 11 << 10;
    QTest::newRow("15") << 15 << 50;
    QTest::newRow("20") << 20 << 100;
}

void TestAudio::balanceFollowsSlider()
{
    QFETCH(int, position);
    QFETCH(int, balance);
    QCOMPARE(BalanceForPosition(position), balance);

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    w->滑块条_声道->setValue(position == 20 ? 0 : 20);
    w->滑块条_声道->setValue(position);
    QCOMPARE(State.PlayerSettings->balance(), balance);
    State.PlayerSettings->setBalance(33);
    ApplyBalance();
    QCOMPARE(State.PlayerSettings->balance(), balance);
}

void TestAudio::resetBringsBothBack()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    w->滑块条_音量->setValue(3);
    w->滑块条_声道->setValue(17);
    QCOMPARE(State.PlayerSettings->volume(), 30);
    QCOMPARE(State.PlayerSettings->balance(), 70);

    ResetAudioSliders();
    QCOMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(w->滑块条_声道->value(), 10);
    QCOMPARE(State.PlayerSettings->volume(), 100);
    QCOMPARE(State.PlayerSettings->balance(), 0);

    // Applied even when the sliders already stand there and raise nothing.
    State.PlayerSettings->setVolume(20);
    State.PlayerSettings->setBalance(-40);
    ResetAudioSliders();
    QCOMPARE(State.PlayerSettings->volume(), 100);
    QCOMPARE(State.PlayerSettings->balance(), 0);
}

QTEST_MAIN(TestAudio)
#include "tst_audio.moc"
