// The network-media dialog opened by "播放网址(&U)": its definition, its four
// handlers through OpenMedia and the real engine, and the always-on-top state
// of the main window around it.
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "TestHttpServer.h"
#include "platform/IniFile.h"
#include "platform/WindowOnTop.h"
#include "platform/player/MediaPlayer.h"
#include "shell/ProgramState.h"
#include "skins/Skins.h"
#include "ui/MainWindow.h"
#include "ui/NetworkMediaDialogDef.h"

namespace {

// Opens the dialog through its menu item and runs act on it while it is
// open; act must end it. Returns whether the dialog was seen. ShowNetwork-
// MediaDialog has returned (the dialog is gone) when this returns.
bool withDialog(MainWindow *w, const std::function<void(NetworkMediaDialog *)> &act)
{
    // The answer is armed before the menu item is chosen, because choosing it does not return
    // until the modal dialog has ended, so the callback has to run while the dialog is open.
    ModalAnswer answer(ModalAnswer::ofType<NetworkMediaDialog>(), [&](QWidget *modal) {
        // Held as a QPointer so the late reject below is skipped once act has ended the dialog and
        // it has been destroyed; a raw pointer would dangle there.
        QPointer<NetworkMediaDialog> dialog = static_cast<NetworkMediaDialog *>(modal);
        act(dialog);
        // A dialog that act failed to end would block the test: end it late.
        if (dialog)
            QTimer::singleShot(3000, dialog, [dialog] { dialog->reject(); });
    });
    // Opens the dialog through its menu entry, the way a user does, so the whole handler chain
    // runs and not just the dialog class.
    ProgramFixture::choose(w->menuItem(QStringLiteral("播放网址")));
    // False means no NetworkMediaDialog ever appeared, which is why every caller wraps withDialog
    // in QVERIFY.
    return answer.answered();
}

// Reads key 1 of the Notelist section from the program's config file. The tests compare it with
// the played path, or with an empty string when nothing may have been recorded.
QString notelist1(const ProgramFixture &f)
{
    return ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QStringLiteral("1"));
}

// Reads Openlist from the Program section. The tests expect the folder of a played local file
// here, and an empty value after a network address.
QString openlist(const ProgramFixture &f)
{
    return ReadIniValue(f.configPath(), QStringLiteral("Program"), QStringLiteral("Openlist"));
}

// Creates dir with any missing parents and writes a two-second WAV into it. Returns the full path,
// or an empty string if writing failed, so a failure surfaces in the test's later comparisons.
QString makeWav(const QString &dir, const QString &name)
{
    QDir().mkpath(dir);
    MediaFixtures::WavSpec spec;
    spec.seconds = 2;
    const QString path = dir + QLatin1Char('/') + name;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// Types text into a widget key by key, as a keyboard (or, for characters no
// key carries, an input method committing them one at a time) does.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Below 0x80, toLatin1 gives back the same character, so a key click can type it. The
        // Chinese folder names in the test paths lie above that and are committed as input-method
        // text instead.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

bool noDialogLeft(MainWindow *w)
{
    // A dialog scheduled for deletion stays a child until its DeferredDelete event runs. Flushing
    // those events first means only a dialog that was really left behind is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w->findChildren<NetworkMediaDialog *>().isEmpty();
}

// Holds what the modal callbacks observed, checked after withDialog returns. A QVERIFY inside a
// callback would only return from the lambda. Every field starts at its not-observed value.
struct Seen {
    bool ok = false;
    bool hiddenByHandler = false;
    bool messageShown = false;
    bool dialogOpenUnderMessage = false;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

} // namespace

class TestNetworkDialog : public QObject {
    Q_OBJECT
private slots:
    void units_data();
    void units();
    void windowAndPicture();
    void pictureTakesTheSkinsBackground();
    void okEnabledByTypingAndStaysEnabled();
    void okWithPlayableLocalFile();
    void okWithMissingLocalFile();
    void okWithNeitherKind();
    void okWithNetworkAddress();
    void browseCancelled();
    void browseChoosesAFile();
    void closeCommandPlaysNothing();
    void alwaysOnTopAfterwards_data();
    void alwaysOnTopAfterwards();
};

// One row per control of the dialog: object name, class, geometry, caption, enabled state, and
// whether it accepts focus. The OK button is the only control expected to start disabled, and the
// labels are the only ones that take no focus.
void TestNetworkDialog::units_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("takesFocus");
    QTest::newRow("按钮_浏览") << "按钮_浏览"
                               << "QPushButton" << QRect(272, 105, 73, 22) << "浏览" << true << true;
    QTest::newRow("标签3") << "标签3"
                           << "QLabel" << QRect(8, 64, 32, 22) << "打开：" << true << false;
    QTest::newRow("按钮_取消") << "按钮_取消"
                               << "QPushButton" << QRect(192, 105, 73, 22) << "取消" << true << true;
    QTest::newRow("按钮_确定") << "按钮_确定"
                               << "QPushButton" << QRect(112, 105, 73, 22) << "确定" << false << true;
    QTest::newRow("地址编辑框") << "地址编辑框"
                                << "QLineEdit" << QRect(43, 64, 302, 22) << "" << true << true;
    QTest::newRow("标签2") << "标签2"
                           << "QLabel" << QRect(6, 5, 40, 40) << "" << true << false;
    QTest::newRow("标签1") << "标签1"
                           << "QLabel" << QRect(54, 16, 274, 24)
                           << "输入Internet、计算机或网络上您要播放的媒体文件的URL或路径：" << true << false;
}

void TestNetworkDialog::units()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, takesFocus);
    ProgramFixture f;
    MainWindow *w = f.start();
    QString seenKind, seenCaption;
    QRect seenGeometry;
    // Both flags start at the opposite of the expected value, so a control missing under that name
    // fails these comparisons instead of passing on defaults.
    bool seenEnabled = !enabled, seenFocus = !takesFocus, seenParent = false;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        // findChild searches recursively, so seenParent separately checks that the control sits
        // directly on the dialog.
        if (QWidget *unit = d->findChild<QWidget *>(name)) {
            seenKind = QString::fromLatin1(unit->metaObject()->className());
            seenGeometry = unit->geometry();
            seenEnabled = unit->isEnabled();
            seenFocus = unit->focusPolicy() != Qt::NoFocus;
            seenParent = unit->parentWidget() == d;
            // A rich-text label is compared as plain text through QTextDocumentFragment, so markup
            // in its text does not affect the caption check.
            if (auto *label = qobject_cast<QLabel *>(unit))
                seenCaption = label->textFormat() == Qt::RichText
                    ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                    : label->text();
            else if (auto *button = qobject_cast<QPushButton *>(unit))
                seenCaption = button->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(unit))
                seenCaption = edit->text();
        }
        // Cancel ends the dialog, as withDialog requires of its callback.
        d->按钮_取消->click();
    }));
    QCOMPARE(seenKind, kind);
    QCOMPARE(seenGeometry, geometry);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenEnabled, enabled);
    QCOMPARE(seenFocus, takesFocus);
    QVERIFY(seenParent);
}

void TestNetworkDialog::windowAndPicture()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QString title;
    QSize size, picture;
    bool modal = false, ownedByMain = false, editHasFocus = false, okIsDefault = false;
    QSizeF longCaption;
    int longCaptionLines = 0;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        title = d->windowTitle();
        size = d->size();
        modal = d->isModal();
        ownedByMain = d->parentWidget() == w;
        editHasFocus = d->focusWidget() == d->地址编辑框;
        okIsDefault = d->按钮_确定->isDefault();
        // The size of the pixmap held by the label, which the test expects to be scaled to the
        // label's 40 × 40.
        picture = d->标签2->pixmap().size();
        // The long caption, laid out as the label lays it out.
        QTextDocument text;
        // No margin plus the label's own font, HTML and width reproduce the label's word wrap, so
        // the document's size and line count stand in for what is drawn.
        text.setDocumentMargin(0);
        text.setDefaultFont(d->标签1->font());
        text.setHtml(d->标签1->text());
        text.setTextWidth(d->标签1->width());
        longCaption = text.size();
        longCaptionLines = text.firstBlock().layout()->lineCount();
        d->按钮_取消->click();
    }));
    QCOMPARE(title, QStringLiteral("打开网络媒体:"));
    QCOMPARE(size, QSize(355, 163));
    QVERIFY(modal);
    QVERIFY(ownedByMain);
    QVERIFY(editHasFocus);
    QVERIFY(okIsDefault);
    // The 256 × 256 picture fitted into the 40 × 40 label.
    QCOMPARE(picture, QSize(40, 40));
    // It takes two lines, and both fit the 274 × 24 label.
    QCOMPARE(longCaptionLines, 2);
    QVERIFY2(longCaption.height() <= 24, qPrintable(QString::number(longCaption.height())));
    // After a cancel, no dialog may remain and the player must hold no URL.
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), QString());
}

void TestNetworkDialog::pictureTakesTheSkinsBackground()
{
    // The picture is drawn on a transparent background: in a dark skin the
    // label's corners show the dialog's dark background, not a white square.
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    // Applies the 石墨 skin from the source tree named by VEKO_SOURCE_DIR before the dialog opens,
    // so the dialog is drawn under that style.
    ApplySkin(QString::fromLocal8Bit(qgetenv("VEKO_SOURCE_DIR")) + QStringLiteral("/skin/石墨.she"));
    QImage picture, shown;
    QRect label;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        picture = d->标签2->pixmap().toImage();
        label = d->标签2->geometry();
        // grab renders the dialog as it is painted, stylesheet background included, so the label's
        // corners can be sampled.
        shown = d->grab().toImage();
        d->reject();
    }));
    // Clears the application stylesheet right after the capture, because it is process-wide and
    // would otherwise style the test functions that run later.
    qApp->setStyleSheet(QString());
    QVERIFY(picture.hasAlphaChannel());
    // A transparent corner and an opaque centre show that the picture has a real transparent
    // surround, rather than an opaque white square.
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);
    const QColor background(0x26, 0x28, 0x2c); // the skin's dialog background
    // Each sampled label corner must be within 8 per channel of the skin background. The tolerance
    // absorbs small blending differences in rendering.
    for (const QPoint corner : {label.topLeft(), label.topRight(), label.bottomLeft()}) {
        const QColor c = shown.pixelColor(corner);
        QVERIFY2(qAbs(c.red() - background.red()) <= 8 && qAbs(c.green() - background.green()) <= 8
                && qAbs(c.blue() - background.blue()) <= 8,
            qPrintable(c.name()));
    }
}

void TestNetworkDialog::okEnabledByTypingAndStaysEnabled()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    bool atFirst = true, afterTyping = false, afterErasing = false, fileDialogShown = false;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        // The test expects OK to start disabled. One typed character enables it, and erasing back
        // to an empty box leaves it enabled.
        atFirst = d->按钮_确定->isEnabled();
        typeText(d->地址编辑框, QStringLiteral("h"));
        afterTyping = d->按钮_确定->isEnabled();
        QTest::keyClick(d->地址编辑框, Qt::Key_Backspace);
        afterErasing = d->按钮_确定->isEnabled() && d->地址编辑框->text().isEmpty();
        // OK with the empty box asks for a file (cancelled here).
        ModalAnswer files(ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")), [&](QWidget *m) {
            fileDialogShown = true;
            static_cast<QDialog *>(m)->reject();
        });
        QTest::mouseClick(d->按钮_确定, Qt::LeftButton);
    }));
    QVERIFY(!atFirst);
    QVERIFY(afterTyping);
    QVERIFY(afterErasing);
    QVERIFY(fileDialogShown);
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), QString());
}

void TestNetworkDialog::okWithPlayableLocalFile()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    // The folder name has Chinese characters and a space, so typeText's input-method path and path
    // handling with spaces are both exercised.
    const QString dir = f.runDir() + QStringLiteral("/网络 媒体");
    const QString path = makeWav(dir, QStringLiteral("tone.wav"));
    // Volume set away from 10 so the reset to 10 that follows OK can be observed.
    w->滑块条_音量->setValue(3);
    Seen seen;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        typeText(d->地址编辑框, path);
        QTest::mouseClick(d->按钮_确定, Qt::LeftButton);
        // Read straight after the click, so it shows that the handler itself hid the dialog before
        // returning.
        seen.hiddenByHandler = d->isHidden();
    }));
    QVERIFY(seen.hiddenByHandler);
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), path);
    QCOMPARE(notelist1(f), path);
    // The first history entry carries the number "1." and only the file name, not the folder.
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. tone.wav"));
    QCOMPARE(openlist(f), dir);
    QCOMPARE(w->滑块条_音量->value(), 10);
    // Playback starts asynchronously, so QTRY polls the state for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
}

void TestNetworkDialog::okWithMissingLocalFile()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    const QString path = f.runDir() + QStringLiteral("/没有/missing.wav");
    w->滑块条_音量->setValue(3);
    Seen seen;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        // A QPointer, because the dialog may be destroyed during the click; the reads after the
        // click test it for null first.
        QPointer<NetworkMediaDialog> dialog = d;
        typeText(d->地址编辑框, path);
        ModalAnswer message(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *m) {
            auto *box = static_cast<QMessageBox *>(m);
            seen.messageShown = true;
            // Read inside the message callback: the dialog must still be visible, meaning the
            // message appears before the dialog is hidden.
            seen.dialogOpenUnderMessage = dialog && dialog->isVisible();
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            // Clicking Ok ends the message box, so the click on the dialog's OK button can return.
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(d->按钮_确定, Qt::LeftButton);
        seen.hiddenByHandler = !dialog || dialog->isHidden();
    }));
    QVERIFY(seen.messageShown);
    QVERIFY(seen.dialogOpenUnderMessage);
    QCOMPARE(seen.text, QStringLiteral("对不起，您要播放的媒体文件不存在！请重新打开或指定地址！"));
    QCOMPARE(seen.title, QStringLiteral("Veko播放器："));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QVERIFY(seen.hiddenByHandler);
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), QString());
    // Nothing is written to the history, yet the volume is still reset to 10.
    QCOMPARE(notelist1(f), QString());
    QCOMPARE(w->滑块条_音量->value(), 10);
}

void TestNetworkDialog::okWithNeitherKind()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    w->滑块条_音量->setValue(3);
    Seen seen;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        // A relative path is neither a network address nor an existing absolute file. The test
        // expects no message, a hidden dialog and no config file.
        typeText(d->地址编辑框, QStringLiteral("relative/clip.wav"));
        ModalAnswer message(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *m) {
            seen.messageShown = true;
            // Accepting only keeps an unexpected box from blocking the test; the assertion below
            // still fails in that case.
            static_cast<QMessageBox *>(m)->accept();
        });
        QTest::mouseClick(d->按钮_确定, Qt::LeftButton);
        seen.hiddenByHandler = d->isHidden();
    }));
    QVERIFY(!seen.messageShown);
    QVERIFY(seen.hiddenByHandler);
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), QString());
    QVERIFY(!QFile::exists(f.configPath()));
    // Volume and balance were reset all the same.
    QCOMPARE(w->滑块条_音量->value(), 10);
}

void TestNetworkDialog::okWithNetworkAddress()
{
    // A local HTTP server serves a three-second WAV as audio/wav, so the network branch is played
    // through the real engine without outside access.
    TestHttpServer server;
    QVERIFY(server.start());
    MediaFixtures::WavSpec spec;
    spec.seconds = 3;
    server.serve(QStringLiteral("radio/tone.wav"), MediaFixtures::wav(spec), "audio/wav");
    const QString url = server.url(QStringLiteral("radio/tone.wav"));

    ProgramFixture f;
    MainWindow *w = f.start();
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        typeText(d->地址编辑框, url);
        QTest::mouseClick(d->按钮_确定, Qt::LeftButton);
    }));
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), url);
    QCOMPARE(notelist1(f), url);
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. tone.wav"));
    // A network address leaves the folder setting alone.
    QCOMPARE(openlist(f), QString());
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
    // At least one request for the file must have reached the server, which shows the engine
    // fetched it over HTTP.
    QVERIFY(server.requestCount(QStringLiteral("radio/tone.wav")) >= 1);
}

void TestNetworkDialog::browseCancelled()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    w->滑块条_音量->setValue(3);
    bool fileDialogShown = false;
    Seen seen;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        ModalAnswer files(ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")), [&](QWidget *m) {
            fileDialogShown = true;
            static_cast<QDialog *>(m)->reject();
        });
        // Browse with the file dialog cancelled; the network dialog is still expected to be hidden
        // afterwards.
        QTest::mouseClick(d->按钮_浏览, Qt::LeftButton);
        seen.hiddenByHandler = d->isHidden();
    }));
    QVERIFY(fileDialogShown);
    QVERIFY(seen.hiddenByHandler);
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), QString());
    // A cancelled file dialog resets nothing.
    QCOMPARE(w->滑块条_音量->value(), 3);
}

void TestNetworkDialog::browseChoosesAFile()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    const QString dir = f.runDir() + QStringLiteral("/浏览");
    const QString path = makeWav(dir, QStringLiteral("chosen.wav"));
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        ModalAnswer files(ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")),
            [&](QWidget *m) { QVERIFY(typeIntoFileDialog(static_cast<QFileDialog *>(m), path)); });
        QTest::mouseClick(d->按钮_浏览, Qt::LeftButton);
    }));
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), path);
    QCOMPARE(notelist1(f), path);
    QCOMPARE(openlist(f), dir);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
}

void TestNetworkDialog::closeCommandPlaysNothing()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        // closedPort gives a port where nothing listens. Closing the dialog with the close
        // command, even with an address typed, must play nothing and write no config.
        typeText(d->地址编辑框, QStringLiteral("http://127.0.0.1:%1/x.wav").arg(TestHttpServer::closedPort()));
        d->close();
    }));
    QVERIFY(noDialogLeft(w));
    QCOMPARE(w->播放器->URL(), QString());
    QVERIFY(!QFile::exists(f.configPath()));
}

void TestNetworkDialog::alwaysOnTopAfterwards_data()
{
    QTest::addColumn<int>("toggles"); // choices of "总在最前" before the dialog
    QTest::addColumn<bool>("checked");
    // With no toggles the mark is checked, so always-on-top is on from start-up. Each choice of
    // the menu item flips the mark once.
    QTest::newRow("checked since start-up") << 0 << true;
    QTest::newRow("unchecked") << 1 << false;
    QTest::newRow("checked again") << 2 << true;
}

void TestNetworkDialog::alwaysOnTopAfterwards()
{
    QFETCH(int, toggles);
    QFETCH(bool, checked);
    ProgramFixture f;
    MainWindow *w = f.start();
    QAction *mark = w->menuItem(QStringLiteral("总在最前"));
    for (int i = 0; i < toggles; ++i)
        ProgramFixture::choose(mark);
    QCOMPARE(mark->isChecked(), checked);

    bool onTopMeanwhile = true;
    QVERIFY(withDialog(w, [&](NetworkMediaDialog *d) {
        // Expected false in every row, including those where the mark is checked, so always-on-top
        // is off while the dialog is open.
        onTopMeanwhile = IsAlwaysOnTop(Main);
        d->按钮_取消->click();
    }));
    QVERIFY(!onTopMeanwhile);
    // Afterwards the window is as the check mark says, which is unchanged.
    QCOMPARE(IsAlwaysOnTop(w), checked);
    QCOMPARE(mark->isChecked(), checked);
    QVERIFY(w->isVisible());
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestNetworkDialog)
#include "tst_networkdialog.moc"
