// Seeking by a press of the left button on the position slider.
#pragma once

#include <optional>

// The second a press at x on a slider of the given width and maximum seeks
// to: maximum × x / (width − 15), truncated towards zero, and five seconds
// less on the left half. A press exactly in the middle counts as the right
// half. No target when the slider is 15 pixels wide or narrower.
std::optional<int> SeekTarget(int x, int width, int maximum);

// Handler of the left-button press on 进度滑块条; x and y relative to the
// slider, keys the modifier state. Only x is used.
void SeekToClick(int x, int y, int keys);

// Seeks to the second as a press on 进度滑块条 there would: the player and
// the slider both go there. Kept between 0 and the end of the media (when its
// duration is known).
void SeekToSecond(int second);

// The play position in whole seconds (0 with nothing open); a position a
// little short of a second counts as that second.
int CurrentSecond();
