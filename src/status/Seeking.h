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
