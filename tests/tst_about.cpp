// "关于Veko" shows AboutWindow: modal, owned by the main window and centred
// on it (so that it stays above a main window kept on top), created anew each time
// and destroyed when closed, its picture animated; playback and the main
// window's clocks go on meanwhile.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QTest>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"

namespace {

struct Seen {
    QPointer<AboutWindow> window;
    bool hadMark = false;
    bool modal = false;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *owner = reinterpret_cast<QWidget *>(1);
    QString title;
    QRect frame;
    QRect box;
    bool boxVisible = false;
    int frames = 0;
    bool animated = false;
};

// Opens the about window from the menu and, while it is open, runs during()
// on it before closing it with its close button's event.
void showAbout(MainWindow *w, Seen *seen, const std::function<void(AboutWindow *)> &during = {})
{
    ModalAnswer answer(ModalAnswer::ofType<AboutWindow>(), [seen, during](QWidget *modal) {
        auto *about = static_cast<AboutWindow *>(modal);
        seen->window = about;
        seen->hadMark = about->property("veko-test-mark").isValid();
        about->setProperty("veko-test-mark", true);
        seen->modal = about->isModal();
        seen->modality = about->windowModality();
        seen->owner = about->parentWidget();
        seen->title = about->windowTitle();
        seen->frame = about->frameGeometry();
        if (QLabel *box = about->findChild<QLabel *>(QStringLiteral("图片框1"))) {
            seen->box = box->geometry();
            seen->boxVisible = box->isVisible();
            if (QMovie *movie = box->movie()) {
                seen->frames = movie->frameCount();
                const int first = movie->currentFrameNumber();
                seen->animated = QTest::qWaitFor([&] { return movie->currentFrameNumber() != first; }, 3000);
            }
        }
        if (during)
            during(about);
        about->close();
    });
    ProgramFixture::choose(w->menuItem(QStringLiteral("关于Veko")));
    QVERIFY(answer.answered());
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void showsTheDefinedWindow();
    void createdAnewEachTime();
    void playbackGoesOnWhileOpen();
};

void TestAbout::showsTheDefinedWindow()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    Seen seen;
    showAbout(w, &seen);
    QVERIFY(seen.modal);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QCOMPARE(seen.owner, static_cast<QWidget *>(w));
    QCOMPARE(seen.title, QString());
    // The stored outer size (this platform draws no frame), centred on the
    // main window.
    QCOMPARE(seen.frame.size(), QSize(415, 280));
    const QPoint offset = seen.frame.center() - w->frameGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
        qPrintable(QStringLiteral("centre off by %1, %2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(seen.box, QRect(0, 0, 408, 248));
    QVERIFY(seen.boxVisible);
    QCOMPARE(seen.frames, 2);
    QVERIFY(seen.animated);
    // Closing destroyed it; the routine has returned.
    QVERIFY(seen.window.isNull());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestAbout::createdAnewEachTime()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    Seen first;
    showAbout(w, &first);
    QVERIFY(first.window.isNull());
    Seen second;
    showAbout(w, &second);
    // The second window does not carry what was set on the first.
    QVERIFY(!second.hadMark);
    QVERIFY(second.window.isNull());
    QCOMPARE(second.frame, first.frame);
    QVERIFY(second.animated);
}

void TestAbout::playbackGoesOnWhileOpen()
{
    ProgramFixture fixture;
    const QString track = fixture.runDir() + QStringLiteral("/long.wav");
    MediaFixtures::WavSpec spec;
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeWav(track, spec));
    MainWindow *w = fixture.start();
    StartPlayback(track);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);

    double startPosition = -1;
    double endPosition = -1;
    QString timeAtOpen;
    bool timeMoved = false;
    Seen seen;
    showAbout(w, &seen, [&](AboutWindow *) {
        startPosition = State.PlayerControls->currentPosition();
        timeAtOpen = w->标签_时间->text();
        timeMoved = QTest::qWaitFor([&] { return w->标签_时间->text() != timeAtOpen; }, 3000);
        // (Checked below, with the positions.)
        (void)QTest::qWaitFor([&] { return State.PlayerControls->currentPosition() > startPosition + 1.5; }, 5000);
        endPosition = State.PlayerControls->currentPosition();
    });
    QVERIFY2(
        endPosition > startPosition + 1.5, qPrintable(QStringLiteral("%1 -> %2").arg(startPosition).arg(endPosition)));
    // The real-time clock kept writing the time display.
    QVERIFY(timeMoved);
    // Closing the window did not interrupt playback.
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
