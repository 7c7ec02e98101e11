// How the playlist shows its current row: bold, with "▶" before the title.
// The colours stay the skin's, so every skin keeps the row readable.
#pragma once

class QTreeWidget;
class QTreeWidgetItem;

// Gives the title column the marker; once per list.
void InstallCurrentRowLook(QTreeWidget *list);

// Makes row (null: none) the list's current row, scrolled into view; the
// selection stays as it is.
void MarkCurrentRow(QTreeWidget *list, QTreeWidgetItem *row);
