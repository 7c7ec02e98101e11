// The always-on-top state of a top-level window.
#pragma once

class QWidget;

bool IsAlwaysOnTop(const QWidget *window);
void SetAlwaysOnTop(QWidget *window, bool on);
