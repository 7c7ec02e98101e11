// A modal message box with one OK button.
#pragma once

#include <QMessageBox>

class QWidget;

// Shows the box over owner and waits until the user closes it. The box is
// safe against its owner being destroyed by an event handled meanwhile.
void ShowMessageBox(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &text);
