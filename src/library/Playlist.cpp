#include "library/Playlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTreeWidget>

#include "library/MediaFiles.h"
#include "library/PlayOn.h"
#include "library/PlaylistEdit.h"
#include "library/RowDurations.h"
#include "platform/RollupPanel.h"
#include "playback/OpenMedia.h"
#include "shell/Layout.h"
#include "shell/PendingEvents.h"
#include "shell/ProgramState.h"

namespace {

// Repaint interval of the list during a drop: 25 pictures a second.
constexpr int kListRepaintMs = 40;

} // namespace

void AddDroppedFiles(const QString &dropped)
{
    if (!Main)
        return;
    QTreeWidget *list = Main->超级列表框1;

    // An empty piece (a trailing CR LF, or two in a row) names no file.
    const QStringList given = dropped.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Rows made since the list last took some. The list takes them in one
    // batch at most every kListRepaintMs: each insertion makes the view lay
    // out again, and one layout per row would cost more than all the rest of
    // a long drop.
    QList<QTreeWidgetItem *> pending;
    QElapsedTimer sinceBatch;
    QStringList pieces; // every row's address
    pieces.reserve(given.size());
    for (const QString &piece : given) {
        // A folder stands for the media files directly inside it; every other
        // piece becomes a row as it is, unchecked. Each piece is looked at in
        // its turn, between event passes: a look at the disk per piece, for
        // thousands of pieces at once, would hold the window.
        const QStringList rows
            = piece.startsWith(u'/') && QFileInfo(piece).isDir() ? MediaFilesInFolder(piece) : QStringList{piece};
        for (const QString &row : rows) {
            pieces += row;
            pending.append(MakePlaylistRow(row, FileTitleFromPath(row)));
            // The first row goes in at once, so the drop shows without delay.
            if (!sinceBatch.isValid() || sinceBatch.elapsed() >= kListRepaintMs) {
                list->addTopLevelItems(pending);
                pending.clear();
                sinceBatch.start();
            }
            // The window repaints and answers the user between rows.
            ProcessPendingEvents();
            // Anything may have happened meanwhile, the window's end included.
            if (!Main) {
                qDeleteAll(pending);
                return;
            }
        }
    }
    list->addTopLevelItems(pending);
    ReadRowDurations(pieces);

    RollupPanel *panel = Main->卷帘菜单;
    const bool changes = panel->openGroup() != 1;
    panel->setOpenGroup(1);
    // Opening the group that is already open raises no notification; place
    // the list over it all the same.
    if (!changes && Main)
        RollupGroupChanged(1);
}

QString FileTitleFromPath(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Without a dot (or with only a leading one, as in a hidden file) there is
    // no extension to take away: the title is the whole name.
    if (dot <= 0)
        return name;
    return name.left(dot);
}

void PlayListSelection()
{
    if (!Main)
        return;
    QTreeWidget *list = Main->超级列表框1;
    // The row with the focus: the one a double-click's press went to, or the
    // one Enter is pressed on, also with several selected.
    QTreeWidgetItem *row = list->currentItem();
    if (!row || !row->isSelected()) {
        const QList<QTreeWidgetItem *> selected = list->selectedItems();
        row = selected.isEmpty() ? nullptr : selected.constFirst();
    }
    PlayRow(row);
}
