/*
 * Shows the playlist's current row with a flag kept under a custom role in column 0: bold fonts on
 * every column, and a marker drawn before the title in column 1. The marker is added only to the
 * style option as the row is painted, so the item's own text never changes.
 */
#include "library/CurrentRowLook.h"

#include <QFont>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "library/PlayOn.h"

namespace {

const QString kMarker = QStringLiteral("▶ ");

// The title of the current row with its marker; the text of the row itself
// stays the title, for sorting and for whoever reads it.
class CurrentRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The flag lives only in column 0, while this delegate draws column 1.
        if (index.siblingAtColumn(0).data(kCurrentRowRole).toBool())
            option->text = kMarker + option->text;
    }
};

void setLook(QTreeWidgetItem *row, bool current)
{
    for (int column = 0; column < row->columnCount(); ++column) {
        if (current) {
            QFont font = row->font(column);
            font.setBold(true);
            row->setFont(column, font);
        } else {
            // Clearing the font role, rather than setting a plain font, lets the row fall back to
            // the list's own font.
            row->setData(column, Qt::FontRole, QVariant());
        }
    }
}

} // namespace

void InstallCurrentRowLook(QTreeWidget *list)
{
    list->setItemDelegateForColumn(1, new CurrentRowDelegate(list));
}

void MarkCurrentRow(QTreeWidget *list, QTreeWidgetItem *row)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *other = list->topLevelItem(i);
        // Every other flagged row loses its flag, so at most one row carries it.
        if (other != row && other->data(0, kCurrentRowRole).toBool()) {
            other->setData(0, kCurrentRowRole, QVariant());
            setLook(other, false);
        }
    }
    if (!row)
        return;
    // A row already flagged keeps its fonts as they are; it is still scrolled to.
    if (!row->data(0, kCurrentRowRole).toBool()) {
        row->setData(0, kCurrentRowRole, true);
        setLook(row, true);
    }
    list->scrollToItem(row);
}
