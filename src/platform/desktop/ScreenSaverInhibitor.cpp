#include "platform/desktop/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>
#include <mutex>

#include "platform/desktop/SessionBus.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    // A desktop without the service answers at once with an error rather
    // than the bus trying to start something.
    call.setAutoStartService(false);
    return call;
}

void sendUnInhibit(quint32 cookie)
{
    QDBusConnection::sessionBus().send(screenSaverCall(QStringLiteral("UnInhibit")) << cookie);
}

Display *x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The X screen-saver extension's library, loaded the first time the screen
// is to be kept on: most starts never need it. Its own dependency resolves
// XFlush.
struct XssApi {
    decltype(&::XScreenSaverQueryExtension) queryExtension = nullptr;
    decltype(&::XScreenSaverSuspend) suspend = nullptr;
    decltype(&::XFlush) flush = nullptr;
};

const XssApi *xss()
{
    static XssApi api;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void *library = ::dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        api.queryExtension
            = reinterpret_cast<decltype(api.queryExtension)>(::dlsym(library, "XScreenSaverQueryExtension"));
        api.suspend = reinterpret_cast<decltype(api.suspend)>(::dlsym(library, "XScreenSaverSuspend"));
        api.flush = reinterpret_cast<decltype(api.flush)>(::dlsym(library, "XFlush"));
        loaded = api.queryExtension && api.suspend && api.flush;
    });
    return loaded ? &api : nullptr;
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QString application, QString reason, QObject *parent)
    : QObject(parent), m_application(std::move(application)), m_reason(std::move(reason))
{ }

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // A reply still on its way is released when it arrives (see requestCookie).
    m_wanted = false;
    release();
    suspendX11(false);
}

void ScreenSaverInhibitor::setInhibited(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    if (on)
        requestCookie();
    else
        release();
    suspendX11(on);
}

void ScreenSaverInhibitor::requestCookie()
{
    if (m_pending || m_haveCookie || !SessionBusAvailable())
        return;
    // Never waited for: the window's thread goes on while the desktop answers.
    m_pending = true;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit")) << m_application << m_reason;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QPointer<ScreenSaverInhibitor> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (!self) {
            if (reply.isValid())
                sendUnInhibit(reply.value());
            return;
        }
        self->m_pending = false;
        if (!reply.isValid())
            return;
        self->m_cookie = reply.value();
        self->m_haveCookie = true;
        // Released meanwhile: give it back; asked again meanwhile: kept.
        if (!self->m_wanted)
            self->release();
    });
}

void ScreenSaverInhibitor::release()
{
    if (!m_haveCookie)
        return;
    m_haveCookie = false;
    sendUnInhibit(m_cookie);
}

void ScreenSaverInhibitor::suspendX11(bool on)
{
    if (on == m_x11Suspended)
        return;
    Display *display = x11Display();
    const XssApi *api = display ? xss() : nullptr;
    if (!api)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!api->queryExtension(display, &eventBase, &errorBase))
        return;
    api->suspend(display, on ? True : False);
    api->flush(display);
    m_x11Suspended = on;
}
