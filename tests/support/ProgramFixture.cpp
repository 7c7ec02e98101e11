/*
 * Runs the whole program inside the test process, in a temporary run directory holding its config.
 * start builds the program state before the main window; stop, only after a start, closes the
 * window, waits until it is destroyed and then releases that state.
 */
#include "ProgramFixture.h"

#include "MediaFixtures.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include "platform/Fonts.h"
#include "platform/RunDirectory.h"
#include "platform/player/EngineLocale.h"
#include "shell/ProgramState.h"
#include "app/Program.h"
#include "app/Startup.h"

ProgramFixture::ProgramFixture()
{
    UseEngineNumberLocale();
    InstallFontSubstitutions();
    SetRunDirectory(m_dir.path());
}

ProgramFixture::~ProgramFixture()
{
    stop();
    MediaFixtures::removeContentsByBytes(m_dir.path());
}

void ProgramFixture::writeConfig(const QByteArray &content) const
{
    QFile f(configPath());
    // A file that cannot be opened is left as it was, with no error.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray ProgramFixture::readConfig() const
{
    QFile f(configPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MainWindow *ProgramFixture::start()
{
    SetRunDirectory(m_dir.path());
    CreateProgramState();
    m_started = true;
    MainWindow *w = CreateMainWindow();
    // One pass of the event loop lets work posted while building the window run before the test
    // looks at it.
    QCoreApplication::processEvents();
    return w;
}

void ProgramFixture::stop()
{
    if (!m_started)
        return;
    m_started = false;
    if (Main) {
        QPointer<MainWindow> w = Main.data();
        w->close();
        // The QPointer turns null once the window is destroyed.
        if (!QTest::qWaitFor([&] { return w.isNull(); }, 5000))
            qWarning("ProgramFixture: the main window was not destroyed within 5 s of closing it");
        // Deferred deletion needs one more pass of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReleaseProgramState();
}

MainWindow *ProgramFixture::window() const
{
    return Main;
}

void ProgramFixture::choose(QAction *item)
{
    if (item)
        item->trigger();
}

void clickSliderAt(QSlider *slider, int x, Qt::MouseButton button)
{
    // Clicks at x on the slider's vertical middle, pressing and releasing at the same point.
    const QPoint at(x, slider->height() / 2);
    QTest::mousePress(slider, button, {}, at);
    QTest::mouseRelease(slider, button, {}, at);
}
