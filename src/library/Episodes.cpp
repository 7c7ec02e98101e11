/*
 * Adds a local file's sibling episodes to the playlist. The folder is read on a detached thread;
 * the result is placed on the window's thread, where the missing episodes go around the file's
 * row, that row is marked current, and durations are read for the new rows only.
 */
#include "library/Episodes.h"

#include <QSet>
#include <QTreeWidget>

#include "library/CurrentRowLook.h"
#include "library/Detached.h"
#include "library/MediaFiles.h"
#include "library/Playlist.h"
#include "library/PlaylistEdit.h"
#include "library/RowDurations.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"

namespace {

const QString kEpisodesKey = QStringLiteral("AddEpisodes");

void placeEpisodes(const QString &path, const QStringList &episodes)
{
    if (!Main)
        return;
    QTreeWidget *list = Main->超级列表框1;
    QSet<QString> present;
    QTreeWidgetItem *own = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        // Column 0 holds each row's path, so an episode already listed, or named twice, gets no
        // second row.
        present.insert(row->text(0));
        if (!own && row->text(0) == path)
            own = row;
    }
    // The file's place among the episodes; -1 when it is not among them, and then every new row
    // goes before.
    const qsizetype at = episodes.indexOf(path);
    QList<QTreeWidgetItem *> before;
    QList<QTreeWidgetItem *> after;
    QStringList added;
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        const QString &episode = episodes[i];
        if (present.contains(episode))
            continue;
        present.insert(episode);
        QTreeWidgetItem *row = MakePlaylistRow(episode, FileTitleFromPath(episode));
        if (episode == path)
            own = row;
        (own == row || (at >= 0 && i > at) ? after : before).append(row);
        added << episode;
    }
    // -1 for a row not yet in the list, and for a null one.
    if (list->indexOfTopLevelItem(own) >= 0) {
        // The file's row is there already: the earlier episodes before it,
        // the later ones after it.
        const int index = list->indexOfTopLevelItem(own);
        // Inserted after first: inserting before own first would move own's index.
        list->insertTopLevelItems(index + 1, after);
        list->insertTopLevelItems(index, before);
    } else {
        list->addTopLevelItems(before + after);
    }
    MarkCurrentRow(list, own);
    ReadRowDurations(added);
}

} // namespace

bool AddEpisodesOnOpen()
{
    return SettingToInt(ReadSetting(QStringLiteral("Program"), kEpisodesKey)) == 1;
}

void SetAddEpisodesOnOpen(bool on)
{
    WriteSetting(QStringLiteral("Program"), kEpisodesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void AddEpisodesOf(const QString &path)
{
    // Only absolute local paths; an address without a leading slash adds nothing.
    if (!Main || !path.startsWith(u'/') || !AddEpisodesOnOpen())
        return;
    // The window as context: once it is destroyed the episodes are never placed.
    RunDetached(Main, [path]() -> std::function<void()> {
        // Off the window's thread: only the folder is read here, no widget is touched.
        const QStringList episodes = EpisodeSiblings(path);
        return [path, episodes] { placeEpisodes(path, episodes); };
    });
}
