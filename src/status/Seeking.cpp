#include "status/Seeking.h"

#include <QSlider>
#include <algorithm>
#include <limits>

#include "platform/WholeNumber.h"
#include "shell/ProgramState.h"
#include "status/OnScreen.h"

namespace {

// Pixels of the slider that its ends take up.
constexpr int kEndsWidth = 15;
// Seconds taken off a press on the left half.
constexpr int kLeftStepBack = 5;

} // namespace

std::optional<int> SeekTarget(int x, int width, int maximum)
{
    const int divisor = width - kEndsWidth;
    if (divisor <= 0)
        return std::nullopt;
    const int half = WholeNumber(width / 2.0, Rounding::TowardZero);
    const int target = WholeNumber(double(maximum) * double(x) / double(divisor), Rounding::TowardZero);
    if (x < half)
        return target > std::numeric_limits<int>::min() + kLeftStepBack ? target - kLeftStepBack
                                                                        : std::numeric_limits<int>::min();
    return target;
}

void SeekToClick(int x, int y, int keys)
{
    Q_UNUSED(y);
    Q_UNUSED(keys);
    if (!Main)
        return;
    QSlider *slider = Main->进度滑块条;
    const std::optional<int> target = SeekTarget(x, slider->width(), slider->maximum());
    if (!target)
        return;
    if (State.PlayerControls)
        State.PlayerControls->setCurrentPosition(double(*target));
    slider->setValue(*target);
    ShowSeekMessage();
}

void SeekToSecond(int second)
{
    if (!Main)
        return;
    QSlider *slider = Main->进度滑块条;
    second = std::max(second, 0);
    if (State.DurationSeconds > 0)
        second = std::min(second, State.DurationSeconds);
    if (State.PlayerControls)
        State.PlayerControls->setCurrentPosition(double(second));
    slider->setValue(second);
}

int CurrentSecond()
{
    if (!State.PlayerControls)
        return 0;
    // After a seek to a whole second the engine may report a little before
    // it (paused audio: the start of the packet, up to a quarter second
    // early): that still counts as the second sought.
    constexpr double kSeekSlack = 0.3;
    return std::max(0, WholeNumber(State.PlayerControls->currentPosition() + kSeekSlack, Rounding::TowardZero));
}
