// "检查更新" asks the desktop to open the forum's update page, once per choice.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include "ProgramFixture.h"
#include "skins/UpdatePage.h"
#include "ui/MainWindow.h"

// Stands in for the browser: the desktop hands it every address of its scheme.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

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
    Browser browser;
    const QString scheme = QUrl(QString::fromLatin1(UpdatePageAddress)).scheme();
    QDesktopServices::setUrlHandler(scheme, &browser, "open");
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QAction *item = w->menuItem(QStringLiteral("检查更新"));
    QVERIFY(item);
    ProgramFixture::choose(item);
    QCOMPARE(browser.opened.size(), 1);
    ProgramFixture::choose(item);
    QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(browser.opened.size(), 2);
    for (const QUrl &url : browser.opened)
        QCOMPARE(url, QUrl(QString::fromLatin1(UpdatePageAddress)));
    // The routine returned at once; nothing waits for the browser.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestUpdatePage)
#include "tst_updatepage.moc"
