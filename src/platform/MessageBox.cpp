#include "platform/MessageBox.h"

#include <QPointer>

void ShowMessageBox(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // On the heap: a box on the stack would be deleted twice if its owner
    // went away while the box's own event loop ran.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok, owner);
    box->exec();
    delete box.data();
}
