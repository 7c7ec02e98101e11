#include "library/Playlist.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include "platform/RollupPanel.h"
#include "playback/OpenMedia.h"
#include "shell/Layout.h"
#include "shell/ProgramState.h"

void AddDroppedFiles(const QString &dropped)
{
    if (!Main)
        return;
    // Rows all have the height of one line of text; telling the view so spares
    // it measuring every row again at each relayout of a long drop.
    Main->超级列表框1->setUniformRowHeights(true);

    // An empty piece (a trailing CR LF, or two in a row) names no file.
    const QStringList pieces = dropped.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        auto *row = new QTreeWidgetItem(QStringList{piece, FileTitleFromPath(piece), QString()});
        Main->超级列表框1->addTopLevelItem(row);
        // Let the window repaint and answer the user between rows; anything
        // may happen meanwhile, the window's end included.
        QCoreApplication::processEvents();
        if (!Main)
            return;
    }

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
    const QList<QTreeWidgetItem *> selected = Main->超级列表框1->selectedItems();
    if (selected.isEmpty())
        return;
    StartPlayback(selected.constFirst()->text(0));
}
