// The engine's library is loaded when the user shows an intent to play, not
// when the window appears. Once loaded it stays in the process, so every
// case runs in a child process of this test of its own (the test program
// started again with the case's name): a window, the intent, and a look at
// the process's own mappings.
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "ChildCase.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "app/EngineIntent.h"
#include "playback/NetworkDialog.h"
#include "playback/OpenMedia.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kWait = 20000;
const char *const kChild = "VEKO_TEST_ENGINE_INTENT_CHILD";

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool engineLoaded()
{
    return mapped("/libmpv.so");
}

QMenu *menu(MainWindow *w, const char *name)
{
    return w->findChild<QMenu *>(QString::fromUtf8(name));
}

bool ranInChild()
{
    return RanInChild(kChild, QStringLiteral("1"));
}

} // namespace

class TestEngineIntent : public QObject {
    Q_OBJECT
private slots:
    void windowAloneLoadsNoEngine();
    void intentLoadsTheEngine_data();
    void intentLoadsTheEngine();
};

void TestEngineIntent::windowAloneLoadsNoEngine()
{
    if (ranInChild())
        return;
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    LoadEngineOnIntent();
    // Menus that are not about playing, opened and closed.
    for (const char *name : {"显示菜单", "关于菜单"}) {
        QMenu *m = menu(w, name);
        QVERIFY(m);
        m->popup(w->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(m->isVisible());
        m->hide();
    }
    QTest::qWait(500);
    QVERIFY(!engineLoaded());
    QVERIFY(!mapped("/libXss.so"));
    fixture.stop();
}

void TestEngineIntent::intentLoadsTheEngine_data()
{
    QTest::addColumn<QString>("intent");
    for (const char *intent : {"play menu", "files dropped", "open dialog", "network dialog", "playlist row"})
        QTest::newRow(intent) << QString::fromLatin1(intent);
}

void TestEngineIntent::intentLoadsTheEngine()
{
    if (ranInChild())
        return;
    QFETCH(QString, intent);
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    LoadEngineOnIntent();
    QTest::qWait(200);
    QVERIFY(!engineLoaded());

    if (intent == QLatin1String("play menu")) {
        QMenu *m = menu(w, "播放菜单");
        QVERIFY(m);
        m->popup(w->mapToGlobal(QPoint(10, 10)));
        // Loaded while the menu is still open: the user's time in it hides
        // the load.
        QTRY_VERIFY_WITH_TIMEOUT(engineLoaded(), kWait);
        QVERIFY(m->isVisible());
        m->hide();
    } else if (intent == QLatin1String("files dropped")) {
        // The drag's entry is not yet the moment (the drop it brings is taken
        // in first); the rows in the list are.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(fixture.runDir() + QStringLiteral("/a.wav"))});
        const QPoint at = w->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QVERIFY(enter.isAccepted());
        QTest::qWait(300);
        QVERIFY(!engineLoaded());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(engineLoaded(), kWait);
    } else if (intent == QLatin1String("open dialog") || intent == QLatin1String("network dialog")) {
        const bool open = intent == QLatin1String("open dialog");
        bool loadedWhileShown = false;
        ModalAnswer answer(open ? ModalAnswer::ofType<QFileDialog>()
                                : ModalAnswer::ofType<QDialog>(QStringLiteral("NetworkMediaDialog")),
            [&](QWidget *dialog) {
                loadedWhileShown = QTest::qWaitFor(engineLoaded, kWait);
                qobject_cast<QDialog *>(dialog)->reject();
            });
        if (open)
            ClickOpen();
        else
            ShowNetworkMediaDialog();
        QVERIFY(answer.answered());
        QVERIFY(loadedWhileShown);
    } else {
        auto *row = new QTreeWidgetItem(QStringList{QStringLiteral("a.wav")});
        w->超级列表框1->addTopLevelItem(row);
        QVERIFY(!engineLoaded());
        w->超级列表框1->setCurrentItem(row);
        QTRY_VERIFY_WITH_TIMEOUT(engineLoaded(), kWait);
    }
    fixture.stop();
}

QTEST_MAIN(TestEngineIntent)
#include "tst_engineintent.moc"
