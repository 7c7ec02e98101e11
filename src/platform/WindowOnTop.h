// The always-on-top state of a top-level window.
#pragma once

class QWidget;

bool IsAlwaysOnTop(const QWidget *window);
// Changes the state of a shown window in place: its native window, position,
// size and focus stay.
void SetAlwaysOnTop(QWidget *window, bool on);
