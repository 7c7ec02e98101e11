// "检查更新" on a real desktop platform (this test runs under its own Xvfb):
// the desktop starts a browser through xdg-open found on PATH. With none to
// be found the request fails for real and the user is told so; with one,
// the page is opened and nothing is shown.
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "skins/UpdatePage.h"
#include "ui/MainWindow.h"

class TestUpdatePageBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // In this order: the desktop keeps the browser it has found once.
    void noBrowserIsReported();
    void startedBrowserGetsThePage();

private:
    QTemporaryDir m_bin;
};

void TestUpdatePageBrowser::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_bin.isValid());
    // Nothing but what this test puts there is found as a program.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    qputenv("PATH", QFile::encodeName(m_bin.path()));
}

void TestUpdatePageBrowser::noBrowserIsReported()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QAction *item = w->menuItem(QStringLiteral("检查更新"));
    QVERIFY(item);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *m) {
        auto *box = static_cast<QMessageBox *>(m);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    ProgramFixture::choose(item);
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Veko播放器："));
    QCOMPARE(text, QStringLiteral("对不起，无法打开浏览器！请手动访问：") + QString::fromLatin1(UpdatePageAddress));
    QCOMPARE(icon, QMessageBox::Information);
    QVERIFY(!modalIsOpen());
}

void TestUpdatePageBrowser::startedBrowserGetsThePage()
{
    // A stand-in for xdg-open that notes the address it was given.
    const QString log = m_bin.filePath(QStringLiteral("opened.txt"));
    QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QAction *item = w->menuItem(QStringLiteral("检查更新"));
    QVERIFY(item);
    bool boxShown = false;
    ModalAnswer answer(
        ModalAnswer::ofType<QMessageBox>(),
        [&](QWidget *m) {
            boxShown = true;
            static_cast<QMessageBox *>(m)->accept();
        },
        3000);
    ProgramFixture::choose(item);
    const auto noted = [&] {
        QFile opened(log);
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(noted(), QByteArray(UpdatePageAddress) + '\n', 5000);
    QTest::qWait(500);
    QVERIFY(!boxShown);
}

QTEST_MAIN(TestUpdatePageBrowser)
#include "tst_updatepagebrowser.moc"
