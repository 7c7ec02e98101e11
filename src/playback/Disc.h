// Disc playback: the disc in the first optical drive the player knows is
// played through the drive's own playlist, or the drive is opened.
#pragma once

// Handler of "播放CD/VCD/DVD".
void PlayDisc();
