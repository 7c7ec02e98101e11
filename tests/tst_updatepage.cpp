// "检查更新" asks the desktop's opener to open the forum's update page, once
// per choice.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ProgramFixture.h"
#include "skins/UpdatePage.h"
#include "ui/MainWindow.h"

class TestUpdatePage : public QObject {
    Q_OBJECT
private slots:
    void addressIsTheForumsUpdatePage();
    void eachChoiceOpensThePage();
};

void TestUpdatePage::addressIsTheForumsUpdatePage()
{
    const QUrl url(QString::fromLatin1(UpdatePageAddress));
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    // A reserved name: no real server is ever named.
    QVERIFY2(url.host().endsWith(QStringLiteral(".example")), qPrintable(url.host()));
    QCOMPARE(url.fileName(), QStringLiteral("bbs.php"));
}

void TestUpdatePage::eachChoiceOpensThePage()
{
    // Stands in for xdg-open, the only program on PATH: notes every address.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString log = bin.filePath(QStringLiteral("opened.txt"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const auto opened = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    };

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QAction *item = w->menuItem(QStringLiteral("检查更新"));
    QVERIFY(item);
    ProgramFixture::choose(item);
    // The routine returned at once; nothing waits for the browser.
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 2, 5000); // one line and the empty rest
    ProgramFixture::choose(item);
    QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 3, 5000);
    qputenv("PATH", path);
    for (const QByteArray &url : opened().first(2))
        QCOMPARE(url, QByteArray(UpdatePageAddress));
    QTest::qWait(300);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestUpdatePage)
#include "tst_updatepage.moc"
