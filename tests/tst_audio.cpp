// Volume and balance: the two small sliders and what reaches the player.
#include <QSlider>
#include <QTest>
#include <utility>

#include "ProgramFixture.h"
#include "shell/ProgramState.h"
#include "status/AudioSliders.h"
#include "ui/MainWindow.h"

class TestAudio : public QObject {
    Q_OBJECT
private slots:
    void startsAtFullVolumeAndCentre();
    void sliderReachesPlayer_data();
    void sliderReachesPlayer();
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

void TestAudio::sliderReachesPlayer_data()
{
    QTest::addColumn<bool>("balance"); // the balance slider, or the volume one
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("setting");
    for (auto [position, volume] : {std::pair{0, 0}, {1, 10}, {7, 70}, {9, 90}, {10, 100}})
        QTest::addRow("volume %d", position) << false << position << volume;
    for (auto [position, balance] :
        {std::pair{0, -100}, {1, -90}, {5, -50}, {9, -10}, {10, 0}, {11, 10}, {15, 50}, {20, 100}})
        QTest::addRow("balance %d", position) << true << position << balance;
}

void TestAudio::sliderReachesPlayer()
{
    QFETCH(bool, balance);
    QFETCH(int, position);
    QFETCH(int, setting);
    QCOMPARE(balance ? BalanceForPosition(position) : VolumeForPosition(position), setting);

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QSlider *slider = balance ? w->滑块条_声道 : w->滑块条_音量;
    const auto applied = [&] { return balance ? State.PlayerSettings->balance() : State.PlayerSettings->volume(); };
    // Start from the other end so that the slider really moves.
    slider->setValue(position == slider->maximum() ? 0 : slider->maximum());
    // The user drags the slider: its position-changed notification applies it.
    slider->setValue(position);
    QCOMPARE(applied(), setting);
    // Applying again without a change writes the same value.
    if (balance) {
        State.PlayerSettings->setBalance(33);
        ApplyBalance();
    } else {
        State.PlayerSettings->setVolume(55);
        ApplyVolume();
    }
    QCOMPARE(applied(), setting);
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
