// The pointer moved and clicked through the X server (its XTEST extension),
// as a user's mouse: the server delivers the clicks to whichever window lies
// under the pointer, a native child window of the program's included.
#pragma once

class QWidget;

// Moves the pointer to the widget's centre and presses and releases the X
// button (1 left, 3 right, 4 and 5 the wheel up and down) `count` times in a
// row; false when the server does not take it.
bool ClickThroughX(QWidget *widget, int button, int count = 1);
