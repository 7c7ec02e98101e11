// What a widget shows on the screen, read back from the X server: the
// video surfaces put their pictures into windows of their own there, past
// Qt's painting, so QWidget::grab() does not see them.
#pragma once

#include <QImage>

class QWidget;

// The widget's area of its top-level window as the server holds it (the
// windows inside it included); a null image when it cannot be read.
QImage ShownPicture(QWidget *widget);
