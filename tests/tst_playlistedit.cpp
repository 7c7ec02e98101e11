// Editing the playlist through its context menu, its keys and drags: rows
// removed, moved, sorted and emptied keep the current row and the playing
// media; list files saved and opened; a folder dropped; durations shown; the
// list kept between runs only when the user asks.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "ListedProgram.h"
#include "MediaFixtures.h"
#include "PlaylistDrop.h"
#include "ProgramFixture.h"
#include "library/Episodes.h"
#include "library/PlaylistEdit.h"
#include "library/PlaylistFile.h"
#include "library/Playlist.h"
#include "library/PlaylistMenu.h"
#include "platform/DropTarget.h"
#include "platform/ListRowDrag.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

// Collects the text in column c of each top-level row, top to bottom. The tests read column 0 as
// the full path, column 1 as the title and column 2 as the duration shown.
QStringList column(QTreeWidget *list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

// The rows holding the current-row mark.
QList<int> currentRows(QTreeWidget *list)
{
    QList<int> rows;
    // Every row is checked instead of stopping at the first mark, so a test can assert exactly one
    // marked row, or none.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, CurrentRowRole).toBool())
            rows << i;
    return rows;
}

// Replaces the selection with exactly these rows. Without the clear, rows selected by an earlier
// step would stay selected and widen what a menu item acts on. Each row must exist, since
// topLevelItem returns null for an index out of range.
void selectRows(QTreeWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

// Triggers the item of the list's context menu, built as a right-click
// builds it now.
bool chooseFromMenu(const QString &caption)
{
    // The menu is built fresh on each call, so its enabled states reflect the rows and selection
    // at this moment. The unique_ptr deletes it on return.
    std::unique_ptr<QMenu> menu(BuildPlaylistMenu(Main));
    for (QAction *item : menu->actions()) {
        if (item->text() == caption) {
            // A disabled item counts as not chosen, so a test can assert that an item is not
            // offered, such as 上移 when the selection is at the top.
            if (!item->isEnabled())
                return false;
            item->trigger();
            return true;
        }
    }
    // A caption that matches no item also gives false, so a misspelt caption looks the same as a
    // disabled item.
    return false;
}

// Does the same lookup as chooseFromMenu without triggering anything, and gives false when no item
// has the caption.
bool menuItemEnabled(const QString &caption)
{
    std::unique_ptr<QMenu> menu(BuildPlaylistMenu(Main));
    for (QAction *item : menu->actions())
        if (item->text() == caption)
            return item->isEnabled();
    return false;
}

// Plays row n as a double-click does and marks it current, as the playing
// routines do; true once it plays.
bool playRow(ListedProgram &p, int n)
{
    // Row n is selected on its own, so PlayListSelection sees only that row.
    selectRows(p.list, {n});
    PlayListSelection();
    // The helper sets the mark itself, so the tests that follow the current row start with it on
    // row n.
    p.list->topLevelItem(n)->setData(0, CurrentRowRole, true);
    // Waits up to 10 seconds for the player to report playing. It gives false on timeout, which is
    // why callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return p.w->播放器->playState() == wmppsPlaying; }, 10000);
}

} // namespace

// Each test slot except the _data one builds its own ListedProgram, so no window, list or
// configuration carries over from one test to the next.
class TestPlaylistEdit : public QObject {
    Q_OBJECT
private slots:
    void menuFollowsTheList();
    void rightClickOpensTheMenu();
    void deleteKeyRemovesSelectedRows();
    void removingThePlayingRowKeepsPlaying();
    void moveUpAndDownKeepTheCurrentRow();
    // Supplies the rows for dragInsideTheListMovesRows, which runs once for each row.
    void dragInsideTheListMovesRows_data();
    void dragInsideTheListMovesRows();
    void filesDroppedOnTheListAreAdded();
    void sortByFileName();
    void clearList();
    void saveAndOpenAList();
    void openingAMalformedList();
    void openingABigList();
    void droppedListFileIsARow();
    void droppedFolderAddsItsMediaFiles();
    void durationAfterPlaying();
    void durationsReadInTheBackground();
    void episodesOfAnOpenedFile();
    void episodesAroundAnExistingRow();
    void keptListRoundTrip();
    void settingsUntouchedByDefault();
    void togglesWrittenWhenChanged();
};

void TestPlaylistEdit::menuFollowsTheList()
{
    ListedProgram p;
    // An empty list has nothing to delete or clear, yet opening a list needs no rows.
    QVERIFY(!menuItemEnabled(QStringLiteral("删除")));
    QVERIFY(!menuItemEnabled(QStringLiteral("清空列表")));
    QVERIFY(menuItemEnabled(QStringLiteral("打开列表…")));
    // The list of paths drop returns has one entry per added file, so the size check confirms both
    // rows arrived before the menu is inspected.
    QCOMPARE(p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}).size(), 2);
    selectRows(p.list, {0});
    QVERIFY(menuItemEnabled(QStringLiteral("删除")));
    // Row 0 is at the top, so 上移 is disabled while 下移 stays enabled.
    QVERIFY(!menuItemEnabled(QStringLiteral("上移")));
    QVERIFY(menuItemEnabled(QStringLiteral("下移")));
    QVERIFY(menuItemEnabled(QStringLiteral("在文件夹中显示")));
    QVERIFY(menuItemEnabled(QStringLiteral("保存列表…")));
    // The place where the play modes and the resume toggle go.
    std::unique_ptr<QMenu> menu(BuildPlaylistMenu(Main));
    // These actions are found by object name, not by caption, so they are looked up on the menu
    // with findChild.
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("播放模式位置")));
    QAction *keep = menu->findChild<QAction *>(QStringLiteral("退出时保存播放列表"));
    // With the default configuration, both toggles are checkable and start unchecked.
    QVERIFY(keep && keep->isCheckable() && !keep->isChecked());
    QAction *episodes = menu->findChild<QAction *>(QStringLiteral("自动添加同文件夹的剧集"));
    QVERIFY(episodes && episodes->isCheckable() && !episodes->isChecked());
}

void TestPlaylistEdit::rightClickOpensTheMenu()
{
    ListedProgram p;
    QCOMPARE(p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}).size(), 2);
    const QPoint at = p.list->visualItemRect(p.list->topLevelItem(1)).center();
    // The right click selects row 1. The context-menu signal is then emitted at the same point, so
    // the list's menu handler runs for that row.
    QTest::mouseClick(p.list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    emit p.list->customContextMenuRequested(at);
    // The popup can appear only after the event loop runs, so the check retries until
    // activePopupWidget is a QMenu.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu->objectName(), QStringLiteral("播放列表菜单"));
    // The right-clicked row is the one the menu acts on.
    QCOMPARE(SelectedPlaylistRows(), QList<int>{1});
    menu->findChild<QAction *>(QStringLiteral("删除"))->trigger();
    // The popup is closed so it does not stay open after the test.
    menu->close();
    // Row 1 ("b") was the right-clicked row, so only "a" remains.
    QCOMPARE(column(p.list, 1), QStringList{QStringLiteral("a")});
}

void TestPlaylistEdit::deleteKeyRemovesSelectedRows()
{
    ListedProgram p;
    QCOMPARE(p.drop(QStringLiteral("m"),
                  {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav"), QStringLiteral("d.wav"),
                      QStringLiteral("e.wav")})
                 .size(),
        5);
    // The current mark goes on c (row 2), which is not among the selected rows a, b and d.
    p.list->topLevelItem(2)->setData(0, CurrentRowRole, true);
    selectRows(p.list, {0, 1, 3});
    p.list->setFocus();
    QTest::keyClick(p.list, Qt::Key_Delete);
    // Removing rows 0, 1 and 3 out of a–e leaves c and e. c moves from row 2 to row 0 and keeps
    // its mark, as the next check shows.
    QCOMPARE(column(p.list, 1), (QStringList{QStringLiteral("c"), QStringLiteral("e")}));
    QCOMPARE(currentRows(p.list), QList<int>{0});
    // The next Delete takes the row after the removed ones.
    QCOMPARE(SelectedPlaylistRows(), QList<int>{0});
    // Delete with a modifier is not the key for removing.
    QTest::keyClick(p.list, Qt::Key_Delete, Qt::ShiftModifier);
    // The count is still 2, so the Shift+Delete press removed nothing.
    QCOMPARE(p.list->topLevelItemCount(), 2);
}

void TestPlaylistEdit::removingThePlayingRowKeepsPlaying()
{
    ListedProgram p;
    const QStringList paths
        = p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")}, 6);
    QCOMPARE(paths.size(), 3);
    // Row 1 (b) plays and carries the mark, then b and c are deleted together.
    QVERIFY(playRow(p, 1));
    selectRows(p.list, {1, 2});
    QVERIFY(chooseFromMenu(QStringLiteral("删除")));
    QCOMPARE(column(p.list, 1), QStringList{QStringLiteral("a")});
    // The playing row is gone, so no row keeps the mark.
    QVERIFY(currentRows(p.list).isEmpty());
    // The media goes on playing.
    QTest::qWait(300);
    QCOMPARE(p.w->播放器->playState(), int(wmppsPlaying));
    QCOMPARE(p.w->播放器->URL(), paths[1]);
}

void TestPlaylistEdit::moveUpAndDownKeepTheCurrentRow()
{
    ListedProgram p;
    const QStringList paths = p.drop(QStringLiteral("m"),
        {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav"), QStringLiteral("d.wav")}, 6);
    QCOMPARE(paths.size(), 4);
    // The third argument of drop is read here as the length in seconds; durationAfterPlaying shows
    // 3 giving "00:03". The media needs some length to keep playing through the moves.
    QVERIFY(playRow(p, 2));
    selectRows(p.list, {2, 3});
    // Moving rows 2–3 (c, d) up one swaps them past b: a b c d becomes a c d b. The mark follows c
    // to row 1, and the selection becomes rows 1–2.
    QVERIFY(chooseFromMenu(QStringLiteral("上移")));
    QCOMPARE(column(p.list, 1),
        (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b")}));
    QCOMPARE(currentRows(p.list), QList<int>{1});
    QCOMPARE(SelectedPlaylistRows(), (QList<int>{1, 2}));
    // A second move gives c d a b, which puts the selected block at row 0.
    QVERIFY(chooseFromMenu(QStringLiteral("上移")));
    QCOMPARE(column(p.list, 1),
        (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b")}));
    // At the top, 上移 is not offered.
    QVERIFY(!chooseFromMenu(QStringLiteral("上移")));
    // Two moves down take c d a b to a c d b, then to a b c d. This leaves c marked at row 2 and
    // the block at the bottom, so a third 下移 is not offered.
    QVERIFY(chooseFromMenu(QStringLiteral("下移")));
    QVERIFY(chooseFromMenu(QStringLiteral("下移")));
    QCOMPARE(column(p.list, 1),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    QCOMPARE(currentRows(p.list), QList<int>{2});
    QVERIFY(!chooseFromMenu(QStringLiteral("下移")));
    // None of the moves touched playback: the player is still on c's file.
    QCOMPARE(p.w->播放器->playState(), int(wmppsPlaying));
    QCOMPARE(p.w->播放器->URL(), paths[2]);
}

void TestPlaylistEdit::dragInsideTheListMovesRows_data()
{
    // selected holds the rows dragged. ontoRow is the row dropped on, where -1 means the empty
    // area below the last row. lowerHalf picks the side of that row. order holds the resulting
    // titles, one letter per row.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("ontoRow");
    QTest::addColumn<bool>("lowerHalf");
    QTest::addColumn<QString>("order");
    QTest::newRow("first onto last, lower half") << QList<int>{0} << 4 << true << QStringLiteral("bcdea");
    QTest::newRow("last onto first, upper half") << QList<int>{4} << 0 << false << QStringLiteral("eabcd");
    // a and e dropped on the upper half of c go in before c, in their old order: b a e c d.
    QTest::newRow("two apart onto the middle") << QList<int>{0, 4} << 2 << false << QStringLiteral("baecd");
    QTest::newRow("onto itself") << QList<int>{2} << 2 << false << QStringLiteral("abcde");
    // b and c dropped below every row go to the end: a d e b c.
    QTest::newRow("below the rows") << QList<int>{1, 2} << -1 << false << QStringLiteral("adebc");
}

void TestPlaylistEdit::dragInsideTheListMovesRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, ontoRow);
    QFETCH(bool, lowerHalf);
    QFETCH(QString, order);
    ListedProgram p;
    QStringList names;
    // Each title is one letter, so joining column 1 gives a string that can be compared with
    // order.
    for (QChar c : QStringLiteral("abcde"))
        names << QString(c) + QStringLiteral(".wav");
    QCOMPARE(p.drop(QStringLiteral("m"), names).size(), 5);
    // The first selected row carries the mark. Its letter is checked again after the move.
    p.list->topLevelItem(selected.constFirst())->setData(0, CurrentRowRole, true);
    selectRows(p.list, selected);
    QSignalSpy filesDropped(p.w->拖放对象, &DropTarget::filesDropped);

    QPoint at;
    if (ontoRow < 0) {
        const QRect last = p.list->visualItemRect(p.list->topLevelItem(4));
        // 20 pixels below the last row's rectangle is empty viewport, where no row is hit.
        at = QPoint(last.center().x(), last.bottom() + 20);
    } else {
        const QRect rect = p.list->visualItemRect(p.list->topLevelItem(ontoRow));
        // One pixel inside the bottom or top edge picks the lower or upper half of the target row.
        at = QPoint(rect.center().x(), lowerHalf ? rect.bottom() - 1 : rect.top() + 1);
    }
    // The mime data is built from the current selection. The events only borrow it, so the
    // unique_ptr owns it until the test ends.
    std::unique_ptr<QMimeData> data(ListRowDrag::mimeDataFor(p.list));
    // Enter, move and drop are sent in the order a real drag delivers them, and the test checks
    // that each one is accepted.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.list->viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.list->viewport(), &drop);
    QVERIFY(drop.isAccepted());

    QString now;
    for (const QString &title : column(p.list, 1))
        now += title;
    QCOMPARE(now, order);
    // The moved rows stay selected and the current row goes with its row.
    QCOMPARE(SelectedPlaylistRows().size(), selected.size());
    const QList<int> current = currentRows(p.list);
    QCOMPARE(current.size(), 1);
    // The marked row must still hold the title of the row it started on. For selected {4}, 'a' + 4
    // gives "e".
    QCOMPARE(p.list->topLevelItem(current.constFirst())->text(1), QString(QChar(u'a' + selected.constFirst())));
    // A move is no drop of files: nothing reached the window's drop target.
    QTest::qWait(50);
    QCOMPARE(filesDropped.count(), 0);
    QCOMPARE(p.list->topLevelItemCount(), 5);
    // The rows must stay top level. A tree widget's own drop onto an item would nest the dragged
    // rows under it as children.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(p.list->topLevelItem(i)->childCount(), 0);
}

void TestPlaylistEdit::filesDroppedOnTheListAreAdded()
{
    ListedProgram p;
    QCOMPARE(p.drop(QStringLiteral("m"), {QStringLiteral("a.wav")}).size(), 1);
    // The file is written into a separate folder n, and it arrives as a file URL with a copy
    // action, as a drop from outside the list would.
    const QStringList more = WriteWavs(p.f.runDir() + QStringLiteral("/n"), {QStringLiteral("x.wav")});
    QMimeData data;
    data.setUrls(FileUrls(more));
    const QPoint at = p.list->visualItemRect(p.list->topLevelItem(0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.list->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // The check retries because the row may be added after the drop event returns. x ends up after
    // a.
    QTRY_COMPARE(column(p.list, 1), (QStringList{QStringLiteral("a"), QStringLiteral("x")}));
}

void TestPlaylistEdit::sortByFileName()
{
    ListedProgram p;
    // The names mix Arabic and Chinese numerals, and they are given in jumbled order.
    const QStringList paths = p.drop(QStringLiteral("m"),
        {QStringLiteral("第10集.wav"), QStringLiteral("第2集.wav"), QStringLiteral("第十一集.wav"),
            QStringLiteral("第1集.wav"), QStringLiteral("第三集.wav")});
    QCOMPARE(paths.size(), 5);
    // Given together, rows keep the order they were given in.
    QCOMPARE(column(p.list, 0), paths);
    // The mark goes on 第10集, which is row 0 before the sort.
    p.list->topLevelItem(0)->setData(0, CurrentRowRole, true);
    QVERIFY(chooseFromMenu(QStringLiteral("按文件名排序")));
    // The numbers sort by value, with 三 and 十一 ranked among the digits: 1, 2, 三, 10, 十一. The
    // marked 第10集 therefore ends at row 3.
    QTRY_COMPARE(column(p.list, 1),
        (QStringList{QStringLiteral("第1集"), QStringLiteral("第2集"), QStringLiteral("第三集"),
            QStringLiteral("第10集"), QStringLiteral("第十一集")}));
    QCOMPARE(currentRows(p.list), QList<int>{3});
}

void TestPlaylistEdit::clearList()
{
    ListedProgram p;
    const QStringList paths = p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}, 6);
    QVERIFY(playRow(p, 0));
    // Clearing removes every row, but the wait and the checks that follow show that playback of
    // row 0's file goes on.
    QVERIFY(chooseFromMenu(QStringLiteral("清空列表")));
    QCOMPARE(p.list->topLevelItemCount(), 0);
    QTest::qWait(200);
    QCOMPARE(p.w->播放器->playState(), int(wmppsPlaying));
    QCOMPARE(p.w->播放器->URL(), paths[0]);
    // With no rows left, 清空列表 is disabled again.
    QVERIFY(!menuItemEnabled(QStringLiteral("清空列表")));
}

void TestPlaylistEdit::saveAndOpenAList()
{
    ListedProgram p;
    // The folder and file names contain spaces, so saving and reopening must keep paths whole.
    const QStringList paths
        = p.drop(QStringLiteral("影片 目录"), {QStringLiteral("第1集 预告.wav"), QStringLiteral("歌.wav")});
    QCOMPARE(paths.size(), 2);
    // A network address is added as a third row beside the two local files.
    AddDroppedFiles(QStringLiteral("http://example.org/直播.m3u8"));
    QTRY_COMPARE(p.list->topLevelItemCount(), 3);
    p.list->topLevelItem(1)->setText(1, QStringLiteral("自定标题"));
    p.list->topLevelItem(1)->setText(2, QStringLiteral("1:02:05"));
    const QString listPath = p.f.runDir() + QStringLiteral("/列表.m3u8");
    // The custom duration 1:02:05 is saved as 1·3600 + 2·60 + 5 = 3725 seconds on the #EXTINF
    // line, followed by the custom title and then the path line.
    QVERIFY(SavePlaylistTo(listPath));
    QFile file(listPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("#EXTM3U\n"));
    QVERIFY(bytes.contains("#EXTINF:3725,自定标题\n" + paths[1].toUtf8() + '\n'));
    QVERIFY(bytes.contains("http://example.org/直播.m3u8\n"));

    QVERIFY(chooseFromMenu(QStringLiteral("清空列表")));
    // Clearing first means the reopened rows alone make up the list.
    OpenPlaylistFrom(listPath);
    QTRY_COMPARE(p.list->topLevelItemCount(), 3);
    QCOMPARE(column(p.list, 0), (paths + QStringList{QStringLiteral("http://example.org/直播.m3u8")}));
    QCOMPARE(p.list->topLevelItem(0)->text(1), QStringLiteral("第1集 预告"));
    QCOMPARE(p.list->topLevelItem(1)->text(1), QStringLiteral("自定标题"));
    QCOMPARE(p.list->topLevelItem(1)->text(2), QStringLiteral("1:02:05"));
    // The first row's title comes from its file name without the extension, and the second keeps
    // the title written in the file. The network row's title is the last part of its address
    // without the extension.
    QCOMPARE(p.list->topLevelItem(2)->text(1), QStringLiteral("直播"));
    QCOMPARE(p.w->标签_状态->text(), QStringLiteral(" 已从播放列表添加 3 项"));
    // Opening appends.
    OpenPlaylistFrom(listPath);
    QTRY_COMPARE(p.list->topLevelItemCount(), 6);
}

void TestPlaylistEdit::openingAMalformedList()
{
    ListedProgram p;
    const QString listPath = p.f.runDir() + QStringLiteral("/坏.m3u8");
    QFile file(listPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file mixes usable entries with lines that cannot be read: a relative path, a file URL
    // with an escaped space, and an absolute path titled by its #EXTINF line.
    file.write("#EXTM3U\n#EXTINF:abc\n相对/第1集.mp4\nfile:///abs/a%20b.mp3\n\xff\xfe\n\x01\n#EXTINF:5,好\n/x.mp3\n");
    file.close();
    OpenPlaylistFrom(listPath);
    QTRY_COMPARE(p.list->topLevelItemCount(), 3);
    // The relative path is resolved against the folder of the list file, and the file URL is
    // decoded to a plain path with a space.
    QCOMPARE(column(p.list, 0),
        (QStringList{p.f.runDir() + QStringLiteral("/相对/第1集.mp4"), QStringLiteral("/abs/a b.mp3"),
            QStringLiteral("/x.mp3")}));
    QCOMPARE(column(p.list, 1), (QStringList{QStringLiteral("第1集"), QStringLiteral("a b"), QStringLiteral("好")}));
    // The status line reports both the three rows added and the three lines skipped.
    QCOMPARE(p.w->标签_状态->text(), QStringLiteral(" 已从播放列表添加 3 项，跳过 3 行无法识别的内容"));

    // A list that cannot be read says so.
    OpenPlaylistFrom(p.f.runDir() + QStringLiteral("/没有.m3u8"));
    QTRY_COMPARE(p.w->标签_状态->text(), QStringLiteral(" 无法读取播放列表文件"));
    // A file that cannot be read only changes the status: the three rows already in the list stay.
    QCOMPARE(p.list->topLevelItemCount(), 3);
}

void TestPlaylistEdit::openingABigList()
{
    ListedProgram p;
    QList<PlaylistEntry> entries;
    // Each entry has only a path, with an empty second field and -1 in the third. Titles must
    // therefore come from the file names when the list is read back.
    for (int i = 0; i < 100000; ++i)
        entries.append({QStringLiteral("/无/第%1集.mp4").arg(i), QString(), -1});
    const QString listPath = p.f.runDir() + QStringLiteral("/大.m3u8");
    QFile file(listPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FormatPlaylistFile(entries));
    file.close();
    OpenPlaylistFrom(listPath);
    // Loading 100000 rows may take a while, so this check gets up to 120 seconds instead of the
    // default timeout.
    QTRY_COMPARE_WITH_TIMEOUT(p.list->topLevelItemCount(), 100000, 120000);
    QTRY_COMPARE(p.w->标签_状态->text(), QStringLiteral(" 已从播放列表添加 100000 项"));
    // A few spot checks cover both ends and the middle, showing that the rows kept their order and
    // got their titles from the file names.
    for (int i : {0, 1, 4567, 99999}) {
        QCOMPARE(p.list->topLevelItem(i)->text(0), QStringLiteral("/无/第%1集.mp4").arg(i));
        QCOMPARE(p.list->topLevelItem(i)->text(1), QStringLiteral("第%1集").arg(i));
    }
}

void TestPlaylistEdit::droppedListFileIsARow()
{
    ListedProgram p;
    const QString listPath = p.f.runDir() + QStringLiteral("/a.m3u8");
    QFile file(listPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n/x.mp3\n/y.mp3\n");
    file.close();
    // A list file dropped on the window becomes one row for the file itself, not its two entries.
    // Only OpenPlaylistFrom reads the entries.
    QVERIFY(dropOnWindow(p.w, FileUrls({listPath})));
    QTRY_COMPARE(p.list->topLevelItemCount(), 1);
    QCOMPARE(p.list->topLevelItem(0)->text(0), listPath);
}

void TestPlaylistEdit::droppedFolderAddsItsMediaFiles()
{
    ListedProgram p;
    const QString folder = p.f.runDir() + QStringLiteral("/剧集");
    // WriteWavs also writes z.txt, so four files exist in the folder, plus one file in the
    // subfolder 花絮.
    const QStringList wavs = WriteWavs(folder,
        {QStringLiteral("第10集.wav"), QStringLiteral("第2集.wav"), QStringLiteral("第1集.wav"),
            QStringLiteral("z.txt")});
    QCOMPARE(wavs.size(), 4);
    WriteWavs(folder + QStringLiteral("/花絮"), {QStringLiteral("x.wav")});
    const QStringList single = WriteWavs(p.f.runDir() + QStringLiteral("/单"), {QStringLiteral("单曲.wav")});
    QVERIFY(dropOnWindow(p.w, FileUrls({single.constFirst(), folder})));
    // Four rows result: the single file first, then the folder's three .wav files sorted by
    // number. z.txt and the subfolder's file are not added.
    QTRY_COMPARE(p.list->topLevelItemCount(), 4);
    QCOMPARE(column(p.list, 1),
        (QStringList{
            QStringLiteral("单曲"), QStringLiteral("第1集"), QStringLiteral("第2集"), QStringLiteral("第10集")}));
    QCOMPARE(p.list->topLevelItem(1)->text(0), folder + QStringLiteral("/第1集.wav"));
}

void TestPlaylistEdit::durationAfterPlaying()
{
    ListedProgram p;
    // A network address has no background reading: its duration comes from
    // playing only. A local file stands in here, its row's duration cleared.
    const QStringList paths = p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}, 3);
    QCOMPARE(paths.size(), 2);
    // The background read is allowed to finish first, so the duration that reappears after
    // clearing can only come from playing.
    QTRY_COMPARE_WITH_TIMEOUT(p.list->topLevelItem(1)->text(2), QStringLiteral("00:03"), 20000);
    p.list->topLevelItem(1)->setText(2, QString());
    QVERIFY(playRow(p, 1));
    QTRY_COMPARE(p.list->topLevelItem(1)->text(2), QStringLiteral("00:03"));
}

void TestPlaylistEdit::durationsReadInTheBackground()
{
    ListedProgram p;
    const QString dir = p.f.runDir() + QStringLiteral("/m");
    // a and b last 3 seconds, and c lasts 65 seconds, which shows as "01:05".
    QStringList paths = WriteWavs(dir, {QStringLiteral("a.wav"), QStringLiteral("b.wav")}, 3);
    paths += WriteWavs(dir, {QStringLiteral("c.wav")}, 65);
    QFile junk(dir + QStringLiteral("/d.wav"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not media at all");
    junk.close();
    paths << junk.fileName() << dir + QStringLiteral("/missing.wav");
    // The four existing files are dropped together: three real ones and d.wav, which holds text
    // instead of media. The missing file is added separately.
    QVERIFY(dropOnWindow(p.w, FileUrls(paths.mid(0, 4))));
    QTRY_COMPARE(p.list->topLevelItemCount(), 4);
    AddDroppedFiles(paths.constLast());
    QTRY_COMPARE(p.list->topLevelItemCount(), 5);
    // Durations fill in for readable media only. The text file and the missing file keep an empty
    // duration column.
    QTRY_COMPARE_WITH_TIMEOUT(column(p.list, 2),
        (QStringList{QStringLiteral("00:03"), QStringLiteral("00:03"), QStringLiteral("01:05"), QString(), QString()}),
        20000);
    // Nothing was played for it.
    QCOMPARE(p.w->播放器->URL(), QString());
}

void TestPlaylistEdit::episodesOfAnOpenedFile()
{
    // AddEpisodes=1 turns on adding a file's sibling episodes when it is opened.
    ListedProgram p("[Program]\nPlayerlist=1\nAddEpisodes=1\n");
    const QString dir = p.f.runDir() + QStringLiteral("/剧");
    const QStringList made = WriteWavs(dir,
        {QStringLiteral("剧 第10集.wav"), QStringLiteral("剧 第2集.wav"), QStringLiteral("剧 第1集.wav"),
            QStringLiteral("花絮.wav"), QStringLiteral("剧 第3集.mp3")});
    QCOMPARE(made.size(), 5);
    OpenMedia(dir + QStringLiteral("/剧 第2集.wav"));
    // Opening episode 2 brings in episodes 1, 2 and 10 in number order. 花絮.wav and the .mp3 file
    // are left out, and the opened file's row (row 1) gets the mark.
    QTRY_COMPARE(p.list->topLevelItemCount(), 3);
    QCOMPARE(column(p.list, 1),
        (QStringList{QStringLiteral("剧 第1集"), QStringLiteral("剧 第2集"), QStringLiteral("剧 第10集")}));
    QCOMPARE(currentRows(p.list), QList<int>{1});
    // Opening another episode adds no duplicates and moves the mark.
    OpenMedia(dir + QStringLiteral("/剧 第10集.wav"));
    // Episode 10 is already a row, so only the mark moves, to row 2, and the count stays at 3.
    QTRY_COMPARE(currentRows(p.list), QList<int>{2});
    QCOMPARE(p.list->topLevelItemCount(), 3);
}

void TestPlaylistEdit::episodesAroundAnExistingRow()
{
    ListedProgram p("[Program]\nPlayerlist=1\nAddEpisodes=1\n");
    const QStringList other = p.drop(QStringLiteral("别处"), {QStringLiteral("其他.wav")});
    QCOMPARE(other.size(), 1);
    const QString dir = p.f.runDir() + QStringLiteral("/剧");
    QCOMPARE(
        WriteWavs(dir, {QStringLiteral("ep1.wav"), QStringLiteral("ep2.wav"), QStringLiteral("ep3.wav")}).size(), 3);
    // As the command line gives a file: a row first, then the open.
    AddDroppedFiles(dir + QStringLiteral("/ep2.wav"));
    QTRY_COMPARE(p.list->topLevelItemCount(), 2);
    OpenMedia(dir + QStringLiteral("/ep2.wav"));
    // The other episodes are placed around the existing ep2 row: ep1 before it and ep3 after it,
    // both after the unrelated row. The mark lands on ep2 at row 2.
    QTRY_COMPARE(p.list->topLevelItemCount(), 4);
    QCOMPARE(column(p.list, 1),
        (QStringList{QStringLiteral("其他"), QStringLiteral("ep1"), QStringLiteral("ep2"), QStringLiteral("ep3")}));
    QCOMPARE(currentRows(p.list), QList<int>{2});
}

void TestPlaylistEdit::keptListRoundTrip()
{
    QStringList paths;
    QString listFile;
    QByteArray saved;
    {
        ListedProgram p("[Program]\nPlayerlist=1\nKeepPlaylist=1\n");
        paths = p.drop(QStringLiteral("m"), {QStringLiteral("一.wav"), QStringLiteral("二.wav")});
        QCOMPARE(paths.size(), 2);
        // The kept list lives in the run folder, and it does not exist until the program stops.
        listFile = KeptPlaylistPath();
        QCOMPARE(listFile, p.f.runDir() + QStringLiteral("/Playlist.m3u8"));
        QVERIFY(!QFile::exists(listFile));
        // Stopping writes the kept list, which then holds the header and the second file's path.
        p.f.stop();
        QFile file(listFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        saved = file.readAll();
        QVERIFY(saved.startsWith("#EXTM3U\n"));
        QVERIFY(saved.contains(paths[1].toUtf8()));

        // The next start in the same folder has the list back.
        MainWindow *w = p.f.start();
        QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 2);
        QCOMPARE(column(w->超级列表框1, 0), paths);
        QCOMPARE(column(w->超级列表框1, 1), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));

        // Turned off, the list starts empty again.
        p.f.writeConfig("[Program]\nPlayerlist=1\nKeepPlaylist=0\n");
        p.f.stop();
        w = p.f.start();
        // The wait gives a restored list time to appear, so an empty list means nothing was
        // loaded.
        QTest::qWait(300);
        QCOMPARE(w->超级列表框1->topLevelItemCount(), 0);
    }
}

void TestPlaylistEdit::settingsUntouchedByDefault()
{
    const QByteArray config = "[Program]\nPlayerlist=1\n";
    // The configuration has no KeepPlaylist or AddEpisodes line. The edits below must leave it
    // byte for byte as written.
    ListedProgram p(config);
    QCOMPARE(p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}).size(), 2);
    selectRows(p.list, {1});
    QVERIFY(chooseFromMenu(QStringLiteral("上移")));
    QVERIFY(chooseFromMenu(QStringLiteral("按文件名排序")));
    QVERIFY(chooseFromMenu(QStringLiteral("删除")));
    // The path is fetched while the program runs, before the stop that would write a kept list.
    const QString kept = KeptPlaylistPath();
    p.f.stop();
    QCOMPARE(p.f.readConfig(), config);
    QVERIFY(!QFile::exists(kept));
}

void TestPlaylistEdit::togglesWrittenWhenChanged()
{
    ListedProgram p;
    // Choosing the item turns the setting on and writes it to the configuration at once, before
    // any stop.
    QVERIFY(chooseFromMenu(QStringLiteral("退出时保存播放列表")));
    QVERIFY(KeepPlaylistOnExit());
    QVERIFY(p.f.readConfig().contains("KeepPlaylist=1"));
    QVERIFY(chooseFromMenu(QStringLiteral("自动添加同文件夹的剧集")));
    QVERIFY(AddEpisodesOnOpen());
    QVERIFY(p.f.readConfig().contains("AddEpisodes=1"));
    // A freshly built menu reads the saved state, so the keep toggle now shows as checked.
    std::unique_ptr<QMenu> menu(BuildPlaylistMenu(Main));
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("退出时保存播放列表"))->isChecked());
    // Triggering the episodes toggle a second time turns it back off.
    menu->findChild<QAction *>(QStringLiteral("自动添加同文件夹的剧集"))->trigger();
    QVERIFY(!AddEpisodesOnOpen());
}

QTEST_MAIN(TestPlaylistEdit)
#include "tst_playlistedit.moc"
