// Short messages in the picture for the user's own seeking (keys, a press on
// the position slider) and volume changes; never for changes the program
// makes itself, such as the volume reset of an open.
#pragma once

// "00:38 / 02:00" for the position sought; in full screen, where the status
// line and the slider are out of sight, with a position bar below.
void ShowSeekMessage();
// "音量 60", "音量 60（静音）".
void ShowVolumeMessage();
