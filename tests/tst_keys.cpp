// Keys and the mouse wheel of the main window, delivered as a window system
// delivers them (to the widget that has the focus, or the one under the
// mouse), doing what the window's own controls do.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "app/KeyControls.h"
#include "playback/NetworkDialog.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"
#include "ui/NetworkMediaDialogDef.h"

namespace {

// A key as the focused widget of the window receives it.
void press(QWidget *focus, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    focus->setFocus();
    QTest::keyClick(focus, key, modifiers);
}

void turnWheel(QWidget *w, int delta)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(
        pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void spacePlaysAndPauses_data();
    void spacePlaysAndPauses();
    void arrowsSeekAndSetTheVolume();
    void wheelOverTheVideoSetsTheVolume();
    void fullScreenKeys();
    void textFieldsAndDialogsKeepTheirKeys();

private:
    MainWindow *startPlaying(double seconds);

    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<StatusRecorder> m_rec;
    QTemporaryDir m_media;
};

void TestKeys::cleanup()
{
    m_rec.reset();
    if (m_fixture)
        m_fixture->stop();
    m_fixture.reset();
}

MainWindow *TestKeys::startPlaying(double seconds)
{
    const QString path = m_media.filePath(QStringLiteral("keys.wav"));
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    if (!MediaFixtures::writeWav(path, spec))
        return nullptr;
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    InstallKeyControls();
    m_rec = std::make_unique<StatusRecorder>(w);
    OpenMedia(path);
    if (!m_rec->waitForPlayState(wmppsPlaying, 15000))
        return nullptr;
    return w;
}

void TestKeys::spacePlaysAndPauses_data()
{
    // Where the focus is: a button would otherwise take Space as its own
    // click (the play button would play, the stop button stop).
    QTest::addColumn<QString>("focus");
    QTest::newRow("play button") << "按钮_播放";
    QTest::newRow("stop button") << "按钮_停止";
    QTest::newRow("position slider") << "进度滑块条";
    QTest::newRow("playlist") << "超级列表框1";
}

void TestKeys::spacePlaysAndPauses()
{
    QFETCH(QString, focus);
    MainWindow *w = startPlaying(60);
    QVERIFY(w);
    auto *target = w->findChild<QWidget *>(focus);
    QVERIFY(target);

    press(target, Qt::Key_Space);
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 播放暂停"));
    QCOMPARE(w->实时时钟->interval(), 0);
    QTest::qWait(200);
    QCOMPARE(w->播放器->playState(), int(wmppsPaused)); // the button did not click after all

    press(target, Qt::Key_Space);
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPlaying));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));

    // Stopped: Space plays again, as the play button does.
    w->按钮_停止->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsStopped));
    press(target, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 15000);
}

void TestKeys::arrowsSeekAndSetTheVolume()
{
    MainWindow *w = startPlaying(30);
    QVERIFY(w);
    w->按钮_暂停->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    QWidget *focus = w->按钮_打开;

    // Right, Right: 10 s on; Left: back 5 s. The slider goes there at the
    // press, the engine a moment later.
    press(focus, Qt::Key_Right);
    QCOMPARE(w->进度滑块条->value(), 5);
    QTRY_VERIFY(qAbs(State.PlayerControls->currentPosition() - 5) < 0.5);
    press(focus, Qt::Key_Right);
    QCOMPARE(w->进度滑块条->value(), 10);
    QTRY_VERIFY(qAbs(State.PlayerControls->currentPosition() - 10) < 0.5);
    press(focus, Qt::Key_Left);
    QCOMPARE(w->进度滑块条->value(), 5);
    QTRY_VERIFY(qAbs(State.PlayerControls->currentPosition() - 5) < 0.5);
    // Kept inside the media at both ends.
    press(focus, Qt::Key_Left);
    press(focus, Qt::Key_Left);
    QCOMPARE(w->进度滑块条->value(), 0);
    QTRY_VERIFY(qAbs(State.PlayerControls->currentPosition()) < 0.5);
    w->进度滑块条->setFocus();
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(w->进度滑块条, Qt::Key_Right);
    QCOMPARE(w->进度滑块条->value(), 30);
    QTRY_VERIFY(qAbs(State.PlayerControls->currentPosition() - 30) < 0.5);

    // Up and Down: the volume slider by one step, and the engine with it.
    QCOMPARE(w->滑块条_音量->value(), 10);
    press(focus, Qt::Key_Down);
    press(focus, Qt::Key_Down);
    QCOMPARE(w->滑块条_音量->value(), 8);
    QCOMPARE(State.PlayerSettings->volume(), 80);
    press(focus, Qt::Key_Up);
    QCOMPARE(w->滑块条_音量->value(), 9);
    QCOMPARE(State.PlayerSettings->volume(), 90);
    press(focus, Qt::Key_Up);
    press(focus, Qt::Key_Up);
    QCOMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(State.PlayerSettings->volume(), 100);
}

void TestKeys::wheelOverTheVideoSetsTheVolume()
{
    MainWindow *w = startPlaying(30);
    QVERIFY(w);
    turnWheel(w->播放器, -120);
    turnWheel(w->播放器, -120);
    QCOMPARE(w->滑块条_音量->value(), 8);
    QCOMPARE(State.PlayerSettings->volume(), 80);
    // A touchpad's small steps add up to one.
    for (int i = 0; i < 4; ++i)
        turnWheel(w->播放器, 30);
    QCOMPARE(w->滑块条_音量->value(), 9);
    // Elsewhere in the window the wheel is the widget's own.
    turnWheel(w->标签_状态, -120);
    QCOMPARE(w->滑块条_音量->value(), 9);
}

void TestKeys::fullScreenKeys()
{
    MainWindow *w = startPlaying(60);
    QVERIFY(w);
    MediaPlayer *player = w->播放器;
    press(w->按钮_播放, Qt::Key_F);
    QVERIFY(player->fullScreen());
    QWidget *full = player->fullScreenWindow();
    QVERIFY(full && full->isVisible());

    // The same keys in full screen.
    QTest::keyClick(full, Qt::Key_Space);
    QTRY_COMPARE(player->playState(), int(wmppsPaused));
    QTest::keyClick(full, Qt::Key_Down);
    QCOMPARE(w->滑块条_音量->value(), 9);
    turnWheel(full, -120);
    QCOMPARE(w->滑块条_音量->value(), 8);
    QTest::keyClick(full, Qt::Key_Right);
    QTRY_COMPARE(w->进度滑块条->value(), 5);
    QTest::keyClick(full, Qt::Key_F11);
    QVERIFY(!player->fullScreen());

    press(w->按钮_播放, Qt::Key_F11);
    QVERIFY(player->fullScreen());
    QTest::keyClick(player->fullScreenWindow(), Qt::Key_Escape); // as before
    QVERIFY(!player->fullScreen());
    press(w->按钮_播放, Qt::Key_Escape);
    QVERIFY(!player->fullScreen());
}

void TestKeys::textFieldsAndDialogsKeepTheirKeys()
{
    MainWindow *w = startPlaying(60);
    QVERIFY(w);
    QString typed;
    int stateInDialog = 0;
    int volumeInDialog = 0;
    ModalAnswer answer(ModalAnswer::ofType<NetworkMediaDialog>(), [&](QWidget *widget) {
        auto *dialog = static_cast<NetworkMediaDialog *>(widget);
        QLineEdit *edit = dialog->地址编辑框;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QTest::keyClick(edit, Qt::Key_Space);
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Space);
        QTest::keyClick(edit, Qt::Key_F);
        typed = edit->text();
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Right);
        // Keys on the dialog's buttons are the dialog's too.
        QTest::keyClick(dialog->按钮_取消, Qt::Key_Down);
        QTest::qWait(200);
        stateInDialog = w->播放器->playState();
        volumeInDialog = w->滑块条_音量->value();
        dialog->按钮_取消->click();
    });
    ShowNetworkMediaDialog();
    QVERIFY(answer.answered());
    QCOMPARE(typed, QStringLiteral("a fb "));
    QCOMPARE(stateInDialog, int(wmppsPlaying));
    QCOMPARE(volumeInDialog, 10);
    QVERIFY(!w->播放器->fullScreen());

    // Keys with Ctrl stay the shortcuts' and the widgets' own.
    w->按钮_暂停->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    const double before = State.PlayerControls->currentPosition();
    press(w->按钮_暂停, Qt::Key_Right, Qt::ControlModifier);
    press(w->按钮_暂停, Qt::Key_Up, Qt::ControlModifier);
    press(w->按钮_暂停, Qt::Key_F, Qt::ControlModifier);
    QTest::qWait(300);
    QVERIFY(qAbs(State.PlayerControls->currentPosition() - before) < 0.2);
    QCOMPARE(w->播放器->playState(), int(wmppsPaused));
    QCOMPARE(w->滑块条_音量->value(), 10);
    QVERIFY(!w->播放器->fullScreen());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
