/*
 * Scales the volume and balance sliders of Main onto State.PlayerSettings, resets both, steps the
 * volume and toggles mute. The apply functions read the slider's current value and push the scaled
 * result. They return early without Main or PlayerSettings.
 */
#include "status/AudioSliders.h"

#include <QSlider>
#include <cmath>

#include "shell/ProgramState.h"

namespace {
constexpr int kCentre = 10;
}

int VolumeForPosition(int position)
{
    return int(std::trunc(position * 10.0));
}

// Distance from the centre, times ten and signed: position 7 gives −30, 14 gives 40.
int BalanceForPosition(int position)
{
    if (position < kCentre)
        return int(std::trunc((kCentre - position) * -10.0));
    if (position > kCentre)
        return int(std::trunc((position - kCentre) * 10.0));
    return 0;
}

void ApplyVolume()
{
    if (!Main || !State.PlayerSettings)
        return;
    State.PlayerSettings->setVolume(VolumeForPosition(Main->滑块条_音量->value()));
}

void ApplyBalance()
{
    if (!Main || !State.PlayerSettings)
        return;
    State.PlayerSettings->setBalance(BalanceForPosition(Main->滑块条_声道->value()));
}

void ResetAudioSliders()
{
    if (!Main)
        return;
    Main->滑块条_音量->setValue(10);
    ApplyVolume();
    // Main is checked again before the second slider, in case it was cleared while the volume was
    // set and applied.
    if (!Main)
        return;
    Main->滑块条_声道->setValue(10);
    ApplyBalance();
}

void StepVolume(int steps)
{
    if (!Main)
        return;
    QSlider *slider = Main->滑块条_音量;
    // QSlider::setValue clamps to the slider's range, so a large step stops at 0 or the maximum.
    slider->setValue(slider->value() + steps * slider->singleStep());
}

void ToggleMute()
{
    if (!Main)
        return;
    MediaPlayer *player = Main->播放器;
    player->setMuted(!player->muted());
    player->showOsdMessage(player->muted() ? QStringLiteral("静音") : QStringLiteral("取消静音"));
}
