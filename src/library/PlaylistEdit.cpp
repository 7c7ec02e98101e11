#include "library/PlaylistEdit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <numeric>

#include "library/Detached.h"
#include "library/NaturalOrder.h"
#include "library/Playlist.h"
#include "library/RowDurations.h"
#include "platform/DataPaths.h"
#include "platform/desktop/SessionBus.h"
#include "shell/PendingEvents.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"

namespace {

// As in a drop: the list takes new rows in batches, 25 times a second.
constexpr int kListRepaintMs = 40;
// Removals give the window a turn after this long.
constexpr int kRemoveSliceMs = 20;
// Larger list files are not read: no list anyone keeps is this long.
constexpr qint64 kMaxListFileBytes = 256LL * 1024 * 1024;

const QString kKeepKey = QStringLiteral("KeepPlaylist");
const QString kKeptFileName = QStringLiteral("Playlist.m3u8");
const QString kListFilter = QStringLiteral("播放列表 (*.m3u8 *.m3u);;所有文件 (*)");

QTreeWidget *list()
{
    return Main ? Main->超级列表框1 : nullptr;
}

void showStatus(const QString &text)
{
    if (Main)
        Main->标签_状态->setText(QStringLiteral(" ") + text);
}

QList<QTreeWidgetItem *> selectedItemsInOrder()
{
    QList<QTreeWidgetItem *> items;
    if (QTreeWidget *view = list())
        for (int row : SelectedPlaylistRows())
            items << view->topLevelItem(row);
    return items;
}

void select(const QList<QTreeWidgetItem *> &items)
{
    QTreeWidget *view = list();
    if (!view)
        return;
    view->clearSelection();
    for (QTreeWidgetItem *item : items)
        item->setSelected(true);
    if (!items.isEmpty())
        view->setCurrentItem(items.constFirst(), 0, QItemSelectionModel::NoUpdate);
}

// The name a row's address ends in, for sorting.
QString fileNameOf(const QString &address)
{
    QString name = address.mid(address.lastIndexOf(u'/') + 1);
    return name.isEmpty() ? address : name;
}

bool isLocalPath(const QString &address)
{
    return address.startsWith(u'/');
}

} // namespace

QTreeWidgetItem *MakePlaylistRow(const QString &address, const QString &title)
{
    auto *row = new QTreeWidgetItem(QStringList{address, title, QString()});
    // The view then skips looking for children at each relayout, and a row
    // dragged inside the list lands between rows, never into one.
    row->setFlags((row->flags() | Qt::ItemNeverHasChildren) & ~Qt::ItemIsDropEnabled);
    return row;
}

bool AppendPlaylistRows(const QList<PlaylistEntry> &entries)
{
    QTreeWidget *view = list();
    if (!view)
        return false;
    QList<QTreeWidgetItem *> pending;
    QStringList addresses;
    QElapsedTimer sinceBatch;
    for (const PlaylistEntry &entry : entries) {
        const QString title = entry.title.isEmpty() ? FileTitleFromPath(entry.address) : entry.title;
        QTreeWidgetItem *row = MakePlaylistRow(entry.address, title);
        if (entry.seconds >= 0)
            row->setText(2, FormatRowDuration(double(entry.seconds)));
        else
            addresses << entry.address;
        pending.append(row);
        if (!sinceBatch.isValid() || sinceBatch.elapsed() >= kListRepaintMs) {
            view->addTopLevelItems(pending);
            pending.clear();
            ProcessPendingEvents();
            // Anything may have happened meanwhile, the window's end included.
            if (!Main) {
                qDeleteAll(pending);
                return false;
            }
            sinceBatch.start();
        }
    }
    view->addTopLevelItems(pending);
    ReadRowDurations(addresses);
    return true;
}

QList<int> SelectedPlaylistRows()
{
    QTreeWidget *view = list();
    if (!view)
        return {};
    // From the selection's ranges: asking the model row by row
    // (selectedRows) costs a search through every range for each row.
    QList<int> rows;
    for (const QItemSelectionRange &range : view->selectionModel()->selection()) {
        if (range.parent().isValid() || !range.isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void RemoveSelectedPlaylistRows()
{
    QTreeWidget *view = list();
    if (!view)
        return;
    const QList<int> rows = SelectedPlaylistRows();
    if (rows.isEmpty())
        return;
    // The selection would follow every removal; it is gone afterwards
    // anyway. Reset without a notification per range: the view repaints once.
    view->selectionModel()->reset();
    view->viewport()->update();
    // Runs of neighbouring rows, removed from the bottom up so that the
    // indexes above stay valid; one removal per run.
    QElapsedTimer slice;
    slice.start();
    qsizetype end = rows.size();
    while (end > 0) {
        qsizetype start = end - 1;
        while (start > 0 && rows[start - 1] == rows[start] - 1)
            --start;
        view->model()->removeRows(rows[start], int(end - start));
        end = start;
        if (slice.elapsed() >= kRemoveSliceMs) {
            // Repaint, but no user input: the rows to remove are known by
            // index and no other edit may come between.
            ProcessPendingEvents(QEventLoop::ExcludeUserInputEvents);
            if (!Main)
                return;
            slice.restart();
        }
    }
    // The row after the removed ones takes the focus for the next Delete.
    const int next = std::min(rows.constFirst(), view->topLevelItemCount() - 1);
    if (next >= 0)
        select({view->topLevelItem(next)});
}

void MoveSelectedPlaylistRows(int step)
{
    QTreeWidget *view = list();
    if (!view || step == 0)
        return;
    const QList<QTreeWidgetItem *> items = selectedItemsInOrder();
    if (items.isEmpty())
        return;
    const QList<int> rows = SelectedPlaylistRows();
    // The block stops at the list's ends.
    if ((step < 0 && rows.constFirst() == 0) || (step > 0 && rows.constLast() == view->topLevelItemCount() - 1))
        return;
    const int target = step < 0 ? rows.constFirst() - 1 : rows.constLast() + 2;
    MoveSelectedPlaylistRowsTo(target);
}

void MoveSelectedPlaylistRowsTo(int target)
{
    QTreeWidget *view = list();
    if (!view)
        return;
    const QList<int> rows = SelectedPlaylistRows();
    if (rows.isEmpty())
        return;
    target = std::clamp(target, 0, view->topLevelItemCount());
    // Taking the rows out shifts the target by those above it.
    const int above = int(std::count_if(rows.begin(), rows.end(), [target](int r) { return r < target; }));
    QList<QTreeWidgetItem *> items;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        items.prepend(view->takeTopLevelItem(*it));
    view->insertTopLevelItems(target - above, items);
    select(items);
}

void ClearPlaylist()
{
    if (QTreeWidget *view = list())
        view->clear();
}

void SortPlaylistByFileName()
{
    QTreeWidget *view = list();
    if (!view || view->topLevelItemCount() < 2)
        return;
    // The order is found off the window's thread (comparing names by their
    // numbers and the collation takes long for a long list), then applied
    // to the rows if the list is still as it was.
    QList<QTreeWidgetItem *> items;
    QStringList names;
    const int count = view->topLevelItemCount();
    items.reserve(count);
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        items << view->topLevelItem(i);
        names << fileNameOf(items.constLast()->text(0));
    }
    RunDetached(Main, [items, names]() -> std::function<void()> {
        QList<int> order(names.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(
            order.begin(), order.end(), [&names](int a, int b) { return NaturalLess(names[a], names[b]); });
        return [items, order] {
            QTreeWidget *now = list();
            if (!now || now->topLevelItemCount() != items.size())
                return;
            for (int i = 0; i < items.size(); ++i)
                if (now->topLevelItem(i) != items[i])
                    return;
            const QList<QTreeWidgetItem *> selected = selectedItemsInOrder();
            now->invisibleRootItem()->takeChildren();
            QList<QTreeWidgetItem *> sorted;
            sorted.reserve(items.size());
            for (int i : order)
                sorted << items[i];
            now->addTopLevelItems(sorted);
            select(selected);
        };
    });
}

void ShowPlaylistRowInFolder()
{
    const QList<QTreeWidgetItem *> items = selectedItemsInOrder();
    if (items.isEmpty())
        return;
    const QString address = items.constFirst()->text(0);
    if (!isLocalPath(address))
        return;
    const QFileInfo file(address);
    if (!file.exists()) {
        showStatus(QStringLiteral("文件不存在：") + address);
        return;
    }
    // The desktop's file manager selects the file in its folder; without
    // one on the session bus the folder is opened.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (SessionBusAvailable()) {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        if (bus && (bus->isServiceRegistered(service) || bus->activatableServiceNames().value().contains(service))) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
            call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
            QDBusConnection::sessionBus().asyncCall(call);
            return;
        }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

QList<PlaylistEntry> PlaylistEntries()
{
    QList<PlaylistEntry> entries;
    QTreeWidget *view = list();
    if (!view)
        return entries;
    const int count = view->topLevelItemCount();
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem *row = view->topLevelItem(i);
        entries.append({row->text(0), row->text(1), RowDurationSeconds(row->text(2))});
    }
    return entries;
}

bool SavePlaylistTo(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(FormatPlaylistFile(PlaylistEntries()));
    return file.commit();
}

void OpenPlaylistFrom(const QString &path)
{
    if (!Main)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    showStatus(QStringLiteral("正在打开播放列表…"));
    RunDetached(Main, [path, folder]() -> std::function<void()> {
        QFile file(path);
        bool readable = file.open(QIODevice::ReadOnly) && file.size() <= kMaxListFileBytes;
        PlaylistFileContent content;
        if (readable)
            content = ParsePlaylistFile(file.readAll(), folder);
        return [readable, content] {
            if (!Main)
                return;
            if (!readable) {
                showStatus(QStringLiteral("无法读取播放列表文件"));
                return;
            }
            if (!AppendPlaylistRows(content.entries))
                return;
            QString text = QStringLiteral("已从播放列表添加 %1 项").arg(content.entries.size());
            if (content.skipped > 0)
                text += QStringLiteral("，跳过 %1 行无法识别的内容").arg(content.skipped);
            showStatus(text);
        };
    });
}

namespace {

// The list file the user picks in the program's own file dialog, starting
// in the folder of the last media opened; empty when cancelled (or when the
// window went meanwhile).
QString chooseListFile(const QString &caption, const QString &name, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(Main, caption, ReadSetting(QStringLiteral("Program"), QStringLiteral("Openlist")), kListFilter);
    dialog.setObjectName(name);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave)
        dialog.setDefaultSuffix(QStringLiteral("m3u8"));
    else
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !Main)
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SavePlaylistFromDialog()
{
    if (!Main)
        return;
    const QString path
        = chooseListFile(QStringLiteral("保存播放列表"), QStringLiteral("保存列表对话框"), QFileDialog::AcceptSave);
    if (!path.isEmpty())
        showStatus(
            SavePlaylistTo(path) ? QStringLiteral("播放列表已保存") : QStringLiteral("无法保存播放列表：") + path);
}

void OpenPlaylistFromDialog()
{
    if (!Main)
        return;
    const QString path
        = chooseListFile(QStringLiteral("打开播放列表"), QStringLiteral("打开列表对话框"), QFileDialog::AcceptOpen);
    if (!path.isEmpty())
        OpenPlaylistFrom(path);
}

bool KeepPlaylistOnExit()
{
    return SettingToInt(ReadSetting(QStringLiteral("Program"), kKeepKey)) == 1;
}

void SetKeepPlaylistOnExit(bool on)
{
    WriteSetting(QStringLiteral("Program"), kKeepKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString KeptPlaylistPath()
{
    return ProgramDataPaths().StateFolder + u'/' + kKeptFileName;
}

void SavePlaylistOnExit()
{
    if (!Main || !KeepPlaylistOnExit())
        return;
    const QString path = KeptPlaylistPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    SavePlaylistTo(path);
}

void LoadKeptPlaylist()
{
    if (!Main || !KeepPlaylistOnExit())
        return;
    const QString path = KeptPlaylistPath();
    if (!QFileInfo::exists(path))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    RunDetached(Main, [path, folder]() -> std::function<void()> {
        QFile file(path);
        PlaylistFileContent content;
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxListFileBytes)
            content = ParsePlaylistFile(file.readAll(), folder);
        return [content] {
            if (Main)
                AppendPlaylistRows(content.entries);
        };
    });
}
