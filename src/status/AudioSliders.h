// Volume and balance: the two small sliders scaled onto the player's
// settings.
#pragma once

// 滑块条_音量 (0..10) → volume 0..100.
void ApplyVolume();
// 滑块条_声道 (0..20, centre 10) → balance −100..100.
void ApplyBalance();
// Full volume and centre balance, both applied to the player.
void ResetAudioSliders();

// The scalings: slider position → player value.
int VolumeForPosition(int position);
int BalanceForPosition(int position);

// Moves 滑块条_音量 by steps (its single step each), within its range; the
// slider's own handler applies the volume.
void StepVolume(int steps);

// Mutes or unmutes the engine; the volume slider keeps its value. Says so
// in the picture.
void ToggleMute();
