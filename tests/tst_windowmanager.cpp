// What only a real X server with a window manager shows: the main window's
// always-on-top state changes in place (same native window, never unmapped,
// position, size and focus kept), and every window the program opens is owned
// by the main window, kept above it (also while it stays on top of all other
// windows) and opens centred on it. The test starts the window manager itself.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "platform/WindowOnTop.h"
#include "shell/ProgramState.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/NetworkMediaDialogDef.h"

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// A property holding a list of 32-bit values (windows, atoms).
QList<quint32> listProperty(xcb_window_t window, const char *name, xcb_atom_t type)
{
    QList<quint32> values;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            values << data[i];
    }
    free(reply);
    return values;
}

// The window manager's own view: the client windows from bottom to top.
QList<quint32> stacking()
{
    return listProperty(rootWindow(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

bool stackedAbove(QWidget *upper, QWidget *lower)
{
    const QList<quint32> order = stacking();
    const qsizetype u = order.indexOf(quint32(upper->winId()));
    const qsizetype l = order.indexOf(quint32(lower->winId()));
    return u >= 0 && l >= 0 && u > l;
}

// Whether the window manager keeps the window above ordinary windows.
bool keptOnTop(QWidget *window)
{
    return listProperty(quint32(window->winId()), "_NET_WM_STATE", XCB_ATOM_ATOM).contains(atom("_NET_WM_STATE_ABOVE"));
}

bool viewable(QWidget *window)
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), xcb_window_t(window->winId())), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return mapped;
}

// Counts how often a window is hidden: the widget's hide events, and its
// native window's losses of exposure (under X, an unmapped window).
class HideCounter : public QObject {
public:
    explicit HideCounter(QWidget *widget) : m_widget(widget), m_window(widget->windowHandle())
    {
        m_widget->installEventFilter(this);
        m_window->installEventFilter(this);
    }
    int hides = 0;
    int unexposed = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Hide)
            ++hides;
        if (watched == m_window && event->type() == QEvent::Expose && !m_window->isExposed())
            ++unexposed;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    QPointer<QWindow> m_window;
};

// Starts the program and waits until its main window is framed by the window
// manager, active and, as at every start, kept on top.
void startShown(ProgramFixture &f, MainWindow *&w)
{
    w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(w, 15000));
    QVERIFY(QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 15000));
    // The window manager may hand the focus over only after it has placed
    // the window; ask again until it has.
    QVERIFY(QTest::qWaitFor(
        [w] {
            if (!w->isActiveWindow())
                w->activateWindow();
            return QTest::qWaitForWindowActive(w, 500);
        },
        15000));
    QVERIFY(QTest::qWaitFor([w] { return keptOnTop(w); }, 15000));
}

} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void alwaysOnTopInPlace_data();
    void alwaysOnTopInPlace();
    void ownedWindowsAboveAndCentred_data();
    void ownedWindowsAboveAndCentred();

private:
    QProcess m_windowManager;
};

void TestWindowManager::initTestCase()
{
    QVERIFY2(connection(), "needs the xcb platform");
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(m_windowManager.waitForStarted());
    // It has taken the screen once it names itself on the root window.
    QTRY_VERIFY_WITH_TIMEOUT(!listProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(), 10000);
}

void TestWindowManager::cleanupTestCase()
{
    m_windowManager.terminate();
    m_windowManager.waitForFinished(5000);
}

void TestWindowManager::alwaysOnTopInPlace_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("onTopAfter");
    QTest::newRow("menu item, off") << "menu" << false;
    QTest::newRow("menu item, off and on again") << "menu twice" << true;
    QTest::newRow("network dialog, off and restored") << "network dialog" << true;
}

void TestWindowManager::alwaysOnTopInPlace()
{
    QFETCH(QString, how);
    QFETCH(bool, onTopAfter);
    ProgramFixture f;
    MainWindow *w = nullptr;
    startShown(f, w);
    if (QTest::currentTestFailed())
        return;
    const WId id = w->winId();
    const QRect geometry = w->geometry();
    const QRect frame = w->frameGeometry();
    HideCounter counter(w);

    QAction *mark = w->menuItem(QStringLiteral("总在最前"));
    if (how.startsWith(QStringLiteral("menu"))) {
        ProgramFixture::choose(mark);
        QTRY_VERIFY(!keptOnTop(w));
        if (how == QStringLiteral("menu twice")) {
            ProgramFixture::choose(mark);
            QTRY_VERIFY(keptOnTop(w));
        }
    } else {
        bool offMeanwhile = false;
        ModalAnswer answer(ModalAnswer::ofType<NetworkMediaDialog>(), [&](QWidget *modal) {
            offMeanwhile = QTest::qWaitFor([w] { return !keptOnTop(w); }, 5000);
            static_cast<NetworkMediaDialog *>(modal)->按钮_取消->click();
        });
        ProgramFixture::choose(w->menuItem(QStringLiteral("播放网址")));
        QVERIFY(answer.answered());
        QVERIFY(offMeanwhile);
        QTRY_VERIFY(keptOnTop(w));
    }

    // The window manager has the state; the widget's flags and the platform
    // window's say the same.
    QCOMPARE(keptOnTop(w), onTopAfter);
    QCOMPARE(IsAlwaysOnTop(w), onTopAfter);
    QCOMPARE(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTopAfter);
    // The same native window, never unmapped, where it was, with the focus.
    QCOMPARE(w->winId(), id);
    QCOMPARE(counter.hides, 0);
    QCOMPARE(counter.unexposed, 0);
    QVERIFY(viewable(w));
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->frameGeometry(), frame);
    QTRY_VERIFY(w->isActiveWindow());
}

void TestWindowManager::ownedWindowsAboveAndCentred_data()
{
    QTest::addColumn<QString>("item"); // the menu item that opens the window
    QTest::addColumn<QString>("kind");
    QTest::newRow("about window") << "关于Veko"
                                  << "AboutWindow";
    QTest::newRow("message box") << "清空历史记录"
                                 << "QMessageBox";
    QTest::newRow("file dialog") << "播放文件"
                                 << "QFileDialog";
    QTest::newRow("network dialog") << "播放网址"
                                    << "NetworkMediaDialog";
}

void TestWindowManager::ownedWindowsAboveAndCentred()
{
    QFETCH(QString, item);
    QFETCH(QString, kind);
    ProgramFixture f;
    // A history entry, so that clearing it is offered (and confirmed by a box).
    f.writeConfig("[Notelist]\n1=/m/a.avi\n");
    MainWindow *w = nullptr;
    startShown(f, w);
    if (QTest::currentTestFailed())
        return;

    const int titleBar = w->geometry().top() - w->frameGeometry().top();
    QVERIFY(titleBar > 0);
    QWidget *owner = reinterpret_cast<QWidget *>(1);
    bool above = false;
    bool active = false;
    QPoint offset(1000, 1000);
    ModalAnswer answer([&](QWidget *m) { return QString::fromLatin1(m->metaObject()->className()) == kind; },
        [&](QWidget *modal) {
            owner = modal->parentWidget();
            above = QTest::qWaitFor([&] { return stackedAbove(modal, w); }, 5000);
            active = QTest::qWaitFor([&] { return modal->isActiveWindow(); }, 5000);
            // Qt learns the frame and the final place from the window manager's
            // events a moment after the window is mapped.
            const auto centreOffset = [&] { return modal->frameGeometry().center() - w->frameGeometry().center(); };
            // The offset is checked below, with its value in the message.
            (void)QTest::qWaitFor(
                [&] {
                    offset = centreOffset();
                    return modal->frameGeometry() != modal->geometry() && qAbs(offset.x()) <= 2
                        && qAbs(offset.y()) <= titleBar + 2;
                },
                3000);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
    ProgramFixture::choose(w->menuItem(item));
    QVERIFY(answer.answered());
    QCOMPARE(owner, static_cast<QWidget *>(w));
    QVERIFY(above);
    QVERIFY(active);
    // Centred on the main window as Qt centres a dialog on its owner: exactly
    // across, and up or down by no more than a title bar (Qt reckons with a
    // frame that the window manager adds only later).
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= titleBar + 2,
        qPrintable(QStringLiteral("centre off by %1, %2").arg(offset.x()).arg(offset.y())));
    QVERIFY(!modalIsOpen());
}

QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
