/*
 * Runs Qt's own dialog to pick one existing file, after converting a pipe-notation filter. open
 * clears fileName first, so a cancelled or failed run leaves it empty.
 */
#include "platform/OpenFileDialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

OpenFileDialog::OpenFileDialog(QObject *parent) : QObject(parent) { }

QString OpenFileDialog::qtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    // Pipe notation: description|patterns|description|patterns...
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes description and pattern pairs; an unpaired trailing description is dropped, so
    // "A|*.x|B" gives "A (*.x)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

bool OpenFileDialog::open(QWidget *owner)
{
    fileName.clear();
    // On the heap, guarded: the owner may be destroyed while the dialog runs.
    QPointer<QFileDialog> dialog = new QFileDialog(owner, title, initialFolder, qtFilter(filter));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog: the same on every desktop, and reachable by name.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setObjectName(QStringLiteral("打开对话框窗口"));
    // The dialog is checked again after exec because deleting its owner deletes it too; the &&
    // order keeps selectedFiles from running on a destroyed dialog.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty();
    if (accepted)
        fileName = dialog->selectedFiles().constFirst();
    delete dialog.data();
    return accepted;
}
