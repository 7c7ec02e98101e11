#include "app/KeyControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSlider>
#include <QTreeWidget>
#include <QWheelEvent>

#include "app/DesktopControls.h"
#include "app/PlayerWindows.h"
#include "library/PlayOn.h"
#include "playback/AbLoop.h"
#include "playback/OpenMedia.h"
#include "playback/Screenshot.h"
#include "playback/Speed.h"
#include "playback/Tracks.h"
#include "status/OnScreen.h"
#include "shell/ProgramState.h"
#include "shell/ViewOptions.h"
#include "status/AudioSliders.h"
#include "status/Seeking.h"

namespace {

constexpr int kSeekStepSeconds = 5;
constexpr double kSubtitleDelayStep = 0.5;
// How long after a key's seek the next one counts from its target.
constexpr int kSeekSettleMs = 700;
// One notch of a mouse wheel.
constexpr int kWheelNotch = 120;

// The playlist while it has the focus: it keeps the keys that move through
// its rows and act on them.
bool inPlaylist(const QWidget *w)
{
    return Main && (w == Main->超级列表框1 || Main->超级列表框1->isAncestorOf(w));
}

// A text field keeps its keys (Space, arrows).
bool takesText(const QWidget *w)
{
    return w->testAttribute(Qt::WA_InputMethodEnabled);
}

void toggleFullScreen()
{
    if (!Main)
        return;
    if (Main->播放器->fullScreen())
        Main->播放器->setFullScreen(false);
    else
        EnterFullScreen();
}

class KeyControls : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !InPlayerWindow(w) || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        if (event->type() == QEvent::Wheel)
            return wheel(w, static_cast<QWheelEvent *>(event));
        return key(w, static_cast<QKeyEvent *>(event));
    }

private:
    bool key(QWidget *w, QKeyEvent *event)
    {
        if (takesText(w))
            return false;
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_Z) {
            ResetSubtitleDelay();
            return true;
        }
        // Ctrl+O, Ctrl+U, the menus' Alt keys and the rest stay as they are.
        if (modifiers != Qt::NoModifier)
            return false;
        if (inPlaylist(w)) {
            switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Delete:
                return false;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                PlayRow(Main->超级列表框1->currentItem());
                return true;
            default:
                break;
            }
        }
        switch (event->key()) {
        case Qt::Key_PageUp:
            PlayPreviousRow();
            return true;
        case Qt::Key_PageDown:
            PlayNextRow();
            return true;
        case Qt::Key_Space:
            ClickPlayPause();
            return true;
        case Qt::Key_Left:
            seekBy(-kSeekStepSeconds);
            return true;
        case Qt::Key_Right:
            seekBy(kSeekStepSeconds);
            return true;
        case Qt::Key_Up:
            StepVolume(1);
            ShowVolumeMessage();
            return true;
        case Qt::Key_Down:
            StepVolume(-1);
            ShowVolumeMessage();
            return true;
        case Qt::Key_F:
        case Qt::Key_F11:
            toggleFullScreen();
            return true;
        case Qt::Key_B:
            NextAudioTrack();
            return true;
        case Qt::Key_V:
            NextSubtitleTrack();
            return true;
        case Qt::Key_Z:
            StepSubtitleDelay(-kSubtitleDelayStep);
            return true;
        case Qt::Key_X:
            StepSubtitleDelay(kSubtitleDelayStep);
            return true;
        case Qt::Key_BracketRight:
            StepPlaybackSpeed(1);
            return true;
        case Qt::Key_BracketLeft:
            StepPlaybackSpeed(-1);
            return true;
        case Qt::Key_Backspace:
            ResetPlaybackSpeed();
            return true;
        case Qt::Key_S:
            TakeScreenshot();
            return true;
        case Qt::Key_L:
            StepAbLoop();
            return true;
        case Qt::Key_M:
            ToggleMute();
            return true;
        default:
            return false;
        }
    }

    // Keys pressed in quick succession add up: the engine reports the new
    // position only some time after a seek.
    void seekBy(int seconds)
    {
        const bool recent = m_lastSeek.isValid() && m_lastSeek.elapsed() < kSeekSettleMs;
        SeekToSecond((recent ? m_seekTarget : CurrentSecond()) + seconds);
        if (!Main)
            return;
        m_seekTarget = Main->进度滑块条->value();
        m_lastSeek.start();
        ShowSeekMessage();
        NotifyDesktopOfSeek();
    }

    bool wheel(QWidget *w, QWheelEvent *event)
    {
        if (!OverVideo(w))
            return false;
        // Fine-grained wheels (touchpads) add up to whole notches.
        m_wheel += event->angleDelta().y();
        const int steps = m_wheel / kWheelNotch;
        m_wheel -= steps * kWheelNotch;
        if (steps) {
            StepVolume(steps);
            ShowVolumeMessage();
        }
        return true;
    }

    int m_wheel = 0;
    int m_seekTarget = 0;
    QElapsedTimer m_lastSeek;
};

} // namespace

void InstallKeyControls()
{
    if (!Main)
        return;
    // Before any widget sees a key: buttons would take Space as a click of
    // their own, sliders the arrows.
    qApp->installEventFilter(new KeyControls(Main));
}
