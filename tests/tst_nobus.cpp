// No session bus at all (a headless machine): the desktop services are left
// out at once and the program plays as before.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "app/DesktopControls.h"
#include "app/KeyControls.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

class TestNoBus : public QObject {
    Q_OBJECT
private slots:
    void startsAndPlaysWithoutABus_data();
    void startsAndPlaysWithoutABus();
};

void TestNoBus::startsAndPlaysWithoutABus_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("none announced") << QByteArray();
    QTest::newRow("announced, nobody there") << QByteArray("unix:path=/nonexistent/veko-test/bus");
}

void TestNoBus::startsAndPlaysWithoutABus()
{
    QFETCH(QByteArray, address);
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("film.y4m"));
    MediaFixtures::Y4mSpec spec;
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeY4m(clip, spec));
    // The user bus socket is not there either.
    qputenv("XDG_RUNTIME_DIR", media.path().toUtf8());
    if (address.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    InstallKeyControls();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(StartDesktopControls(), QString());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

    // A video plays, pauses and plays (the screen-saver request has nowhere
    // to go), with the keys working.
    auto *rec = new StatusRecorder(w); // ends with the window
    OpenMedia(clip);
    QVERIFY(rec->waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    w->按钮_暂停->setFocus();
    QTest::keyClick(w->按钮_暂停, Qt::Key_Space);
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    w->按钮_播放->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPlaying));
    fixture.stop();
}

QTEST_MAIN(TestNoBus)
#include "tst_nobus.moc"
