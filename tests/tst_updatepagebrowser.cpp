// "检查更新" on a real desktop platform (this test runs under its own Xvfb):
// the desktop starts a browser through xdg-open found on PATH. With none to
// be found the request fails for real and the user is told so; with one,
// the page is opened and nothing is shown.
#include <QAction>
#include <QElapsedTimer>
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
    void failingOpenerIsReported();
    void startedBrowserGetsThePage();

private:
    bool writeOpener(const QByteArray &body);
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

// A stand-in for xdg-open on PATH, running body as a shell script.
bool TestUpdatePageBrowser::writeOpener(const QByteArray &body)
{
    QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    script.write("#!/bin/sh\n" + body);
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 5000);
    QCOMPARE(title, QStringLiteral("Veko播放器："));
    QCOMPARE(text, QStringLiteral("对不起，无法打开浏览器！请手动访问：") + QString::fromLatin1(UpdatePageAddress));
    QCOMPARE(icon, QMessageBox::Information);
    QVERIFY(!modalIsOpen());
}

// The opener is there but finds nothing to open the page with, as xdg-open
// does without a browser: it fails a moment later, and the user is told.
// The window's thread is not held meanwhile.
void TestUpdatePageBrowser::failingOpenerIsReported()
{
    const QString log = m_bin.filePath(QStringLiteral("failed.txt"));
    QVERIFY(writeOpener("printf '%s|%s\\n' \"$#\" \"$1\" >> '" + QFile::encodeName(log) + "'\nsleep 0.3\nexit 3\n"));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QAction *item = w->menuItem(QStringLiteral("检查更新"));
    QVERIFY(item);
    QString text;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *m) {
        auto *box = static_cast<QMessageBox *>(m);
        text = box->text();
        box->accept();
    });
    QElapsedTimer clock;
    clock.start();
    ProgramFixture::choose(item);
    QVERIFY2(clock.elapsed() < 250, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 5000);
    QCOMPARE(text, QStringLiteral("对不起，无法打开浏览器！请手动访问：") + QString::fromLatin1(UpdatePageAddress));
    QVERIFY(!modalIsOpen());
    // The address went to it as its one argument.
    QFile noted(log);
    QVERIFY(noted.open(QIODevice::ReadOnly));
    QCOMPARE(noted.readAll(), "1|" + QByteArray(UpdatePageAddress) + '\n');
}

void TestUpdatePageBrowser::startedBrowserGetsThePage()
{
    // A stand-in for xdg-open that notes the address it was given.
    const QString log = m_bin.filePath(QStringLiteral("opened.txt"));
    QVERIFY(writeOpener("printf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n"));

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
