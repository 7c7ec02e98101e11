// Keeps the screen on while asked to: the freedesktop screen-saver service
// on the session bus (answered by KDE, Xfce and GNOME), and on X11 the X
// server's own screen saver, suspended (its library is loaded on first
// use). Without a bus, a service, X11 or that library, the parts that are
// missing are skipped.
#pragma once

#include <QObject>
#include <QString>

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    // application and reason are shown by the desktop with the inhibition.
    ScreenSaverInhibitor(QString application, QString reason, QObject *parent = nullptr);
    // Releases what is held.
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool on);
    bool isInhibited() const { return m_wanted; }

private:
    void requestCookie();
    void release();
    void suspendX11(bool on);

    QString m_application;
    QString m_reason;
    bool m_wanted = false;
    bool m_pending = false; // an Inhibit call awaits its reply
    bool m_haveCookie = false;
    quint32 m_cookie = 0;
    bool m_x11Suspended = false;
};
