// Starts the real program in a temporary run directory of its own, as the
// program entry does, and closes it again. One per test case.
#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>
#include <QTemporaryDir>
#include <memory>

class MainWindow;
class QSlider;
class QAction;

class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    // The temporary run directory (Config.ini and skin/ live here).
    QString runDir() const { return m_dir.path(); }
    QString configPath() const { return m_dir.path() + QStringLiteral("/Config.ini"); }
    void writeConfig(const QByteArray &content) const;
    QByteArray readConfig() const;

    // Program state, exit routine aside; creates, shows and lays out MainWindow.
    MainWindow *start();
    // Closes the window as the user does (ShutDownPlayer runs) and waits
    // until it is destroyed; then releases the program state.
    void stop();
    MainWindow *window() const;

    // Finds a menu item by its name and triggers it as a user choice does.
    static void choose(QAction *item);

private:
    QTemporaryDir m_dir;
    bool m_started = false;
};

// A press and release of button at x, half-way up the slider.
void clickSliderAt(QSlider *slider, int x, Qt::MouseButton button = Qt::LeftButton);
