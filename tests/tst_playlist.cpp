// The playlist panel: files dropped on the main window become rows of
// 超级列表框1; a double-click plays a row through the real engine.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "ListedProgram.h"
#include "MediaFixtures.h"
#include "PlaylistDrop.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "library/Playlist.h"
#include "platform/DropTarget.h"
#include "platform/IniFile.h"
#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

// Collects the text of column c from each top-level row, top to bottom; child rows are not
// visited, and an empty list gives an empty QStringList.
QStringList column(QTreeWidget *list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

// A double-click as the user makes it: press, release, double-click, release.
void doubleClick(QWidget *viewport, QPoint at)
{
    // The leading click lets the list react to a press on the row first, as a real press would,
    // before the double-click arrives at the same point.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// visualItemRect gives the rectangle in viewport coordinates, so this point can be passed straight
// to mouse events sent to list->viewport().
QPoint rowCentre(QTreeWidget *list, int row)
{
    return list->visualItemRect(list->topLevelItem(row)).center();
}

} // namespace

// Each private slot is one Qt Test case; a slot named X_data supplies the table of rows that slot
// X runs once per row.
class TestPlaylist : public QObject {
    Q_OBJECT
private slots:
    void fileTitle_data();
    void fileTitle();
    void dropAppendsRows();
    void droppingTheSameFilesTwice();
    void dropOpensThePlaylistGroup_data();
    void dropOpensThePlaylistGroup();
    void emptyPiecesGiveNoRows_data();
    void emptyPiecesGiveNoRows();
    void doubleClickPlaysTheRow();
    void doubleClickWithoutSelectionDoesNothing();
    void doubleClickOnDeletedFile();
    void rowPlaysBeforeTheDropEnds();
    void windowDestroyedDuringDrop();
};

// The rows show the rule expected of FileTitleFromPath: take the last path segment and drop the
// last dot and what follows it. Dots in folders do not count, and a hidden file's leading dot
// stays, so "/home/me/.clip.avi" gives ".clip". A trailing dot is removed, so "clip." gives
// "clip".
void TestPlaylist::fileTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("extension") << QStringLiteral("/home/me/Music/song.mp3") << QStringLiteral("song");
    QTest::newRow("several dots") << QStringLiteral("/home/me/Video/a.b.c.wmv") << QStringLiteral("a.b.c");
    QTest::newRow("root folder") << QStringLiteral("/clip.avi") << QStringLiteral("clip");
    QTest::newRow("dots in folders") << QStringLiteral("/media/v1.0/my.films/clip.avi") << QStringLiteral("clip");
    QTest::newRow("no dot") << QStringLiteral("/media/films/clip") << QStringLiteral("clip");
    QTest::newRow("no dot, dotted folder") << QStringLiteral("/media/v1.0/clip") << QStringLiteral("clip");
    QTest::newRow("hidden file") << QStringLiteral("/home/me/.clip") << QStringLiteral(".clip");
    QTest::newRow("hidden file with extension") << QStringLiteral("/home/me/.clip.avi") << QStringLiteral(".clip");
    QTest::newRow("trailing dot") << QStringLiteral("/home/me/clip.") << QStringLiteral("clip");
    QTest::newRow("chinese") << QStringLiteral("/home/我/影片/片段 一.mkv") << QStringLiteral("片段 一");
    QTest::newRow("bare name") << QStringLiteral("clip.avi") << QStringLiteral("clip");
}

void TestPlaylist::fileTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(FileTitleFromPath(path), title);
}

// The folder name holds a space and a dotted version, so a title that stopped at a folder's dot
// would show up in column 1.
void TestPlaylist::dropAppendsRows()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QTreeWidget *list = w->超级列表框1;
    const QString dir = f.runDir() + QStringLiteral("/音乐 v2.0");
    const QStringList first = WriteWavs(dir, {QStringLiteral("earlier.wav")});
    QVERIFY(dropOnWindow(w, FileUrls(first)));
    // QTRY_COMPARE keeps processing events until the count matches, because rows may arrive over
    // several event passes.
    QTRY_COMPARE(list->topLevelItemCount(), 1);

    const QStringList paths
        = WriteWavs(dir, {QStringLiteral("song.mp3"), QStringLiteral("a.b.c.wmv"), QStringLiteral("clip")});
    QCOMPARE(paths.size(), 3);
    QVERIFY(dropOnWindow(w, FileUrls(paths)));
    QTRY_COMPARE(list->topLevelItemCount(), 4);
    // New rows go after the existing one in drop order, giving earlier, song, a.b.c, clip.
    QCOMPARE(column(list, 0), first + paths);
    QCOMPARE(column(list, 1),
        (QStringList{
            QStringLiteral("earlier"), QStringLiteral("song"), QStringLiteral("a.b.c"), QStringLiteral("clip")}));
    // QStringList(4) is four empty strings, so column 2 is blank on every row.
    QCOMPARE(column(list, 2), QStringList(4));
    // Dropping plays nothing and writes nothing.
    QCOMPARE(w->播放器->URL(), QString());
    // The config file is not created by a drop alone.
    QVERIFY(!QFile::exists(f.configPath()));
}

// Dropping the same paths again is not deduplicated: the second drop appends both again, giving x,
// y, x, y.
void TestPlaylist::droppingTheSameFilesTwice()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    const QStringList paths
        = WriteWavs(f.runDir() + QStringLiteral("/m"), {QStringLiteral("x.wav"), QStringLiteral("y.wav")});
    QVERIFY(dropOnWindow(w, FileUrls(paths)));
    QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 2);
    QVERIFY(dropOnWindow(w, FileUrls(paths)));
    QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 4);
    QCOMPARE(column(w->超级列表框1, 0), paths + paths);
    QCOMPARE(column(w->超级列表框1, 1),
        (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("y")}));
}

// groupBefore chooses which rollup group is open before the drop: 0 opens group 0 by clicking its
// title bar, 1 keeps the start-up state. listHiddenBefore also hides and moves the list, to check
// that the drop puts it back.
void TestPlaylist::dropOpensThePlaylistGroup_data()
{
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<int>("groupBefore");
    QTest::addColumn<bool>("listHiddenBefore");
    QTest::newRow("panel shown, 今日推荐 open") << true << 0 << false;
    QTest::newRow("panel hidden, 今日推荐 open") << false << 0 << false;
    QTest::newRow("panel shown, 播放列表 open") << true << 1 << false;
    QTest::newRow("panel shown, 播放列表 open, list hidden") << true << 1 << true;
    QTest::newRow("panel hidden, 播放列表 open, list hidden") << false << 1 << true;
}

void TestPlaylist::dropOpensThePlaylistGroup()
{
    QFETCH(bool, panelShown);
    QFETCH(int, groupBefore);
    QFETCH(bool, listHiddenBefore);
    ProgramFixture f;
    // Playerlist in [Program] decides whether the panel starts shown; the same bytes are compared
    // with the file afterwards.
    const QByteArray config = panelShown ? "[Program]\nPlayerlist=1\n" : "[Program]\nPlayerlist=0\n";
    f.writeConfig(config);
    MainWindow *w = f.start();
    RollupPanel *panel = w->卷帘菜单;
    QTreeWidget *list = w->超级列表框1;
    if (groupBefore == 0) {
        // Opening group 0 hides the list and shows 树型框1, which the checks below rely on.
        panel->titleBar(0)->click();
        QCOMPARE(panel->openGroup(), 0);
        QVERIFY(list->isHidden());
        QVERIFY(!w->树型框1->isHidden());
    }
    if (listHiddenBefore) {
        // Moving the list to (0, 0) means the geometry check can only pass if the drop lays the
        // list out again.
        list->hide();
        list->move(0, 0);
    }
    const int panelLeft = panel->x();

    QVERIFY(dropOnWindow(w, FileUrls(WriteWavs(f.runDir() + QStringLiteral("/m"), {QStringLiteral("one.wav")}))));
    QTRY_COMPARE(list->topLevelItemCount(), 1);
    QTRY_COMPARE(panel->openGroup(), 1);
    QVERIFY(!list->isHidden());
    QVERIFY(w->树型框1->isHidden());
    const int T = panel->titleBarHeight();
    // Worked example: with T = 20, a panel at y = 50 and height 400, the list starts at 50 + 40 -
    // 1 = 89 and is 400 - 40 + 2 = 362 high, 168 wide, so it overlaps each edge by one pixel.
    QCOMPARE(list->geometry(), QRect(panel->x(), panel->y() + 2 * T - 1, 168, panel->height() - 2 * T + 2));
    // The panel itself stays where it was, shown or hidden.
    QCOMPARE(panel->x(), panelLeft);
    // A hidden panel keeps its left edge at or beyond the client width, so this comparison matches
    // panelShown.
    QCOMPARE(panel->x() < w->clientWidth(), panelShown);
    // Neither the shown state in memory nor the config file is changed by the drop.
    QCOMPARE(State.PlaylistPanelShown, panelShown ? 1 : 0);
    QCOMPARE(f.readConfig(), config);
}

// The dropped text is split on CR LF, and empty pieces give no row. Spaces inside or at the end of
// a path are kept exactly.
void TestPlaylist::emptyPiecesGiveNoRows_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("trailing CR LF") << QStringLiteral("/m/a.wav\r\n/m/b.wav\r\n")
                                    << QStringList{QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav")};
    QTest::newRow("two in a row") << QStringLiteral("/m/a.wav\r\n\r\n/m/b.wav")
                                  << QStringList{QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav")};
    QTest::newRow("one path") << QStringLiteral("/m/a.wav") << QStringList{QStringLiteral("/m/a.wav")};
    QTest::newRow("only CR LF") << QStringLiteral("\r\n") << QStringList();
    QTest::newRow("blank kept as given") << QStringLiteral("/m/a b.wav \r\n")
                                         << QStringList{QStringLiteral("/m/a b.wav ")};
}

void TestPlaylist::emptyPiecesGiveNoRows()
{
    QFETCH(QString, dropped);
    QFETCH(QStringList, rows);
    ProgramFixture f;
    MainWindow *w = f.start();
    // The drop target's notification, as bound by the window definition.
    emit w->拖放对象->filesDropped(dropped);
    QCOMPARE(column(w->超级列表框1, 0), rows);
    QCOMPARE(w->卷帘菜单->openGroup(), 1);
}

void TestPlaylist::doubleClickPlaysTheRow()
{
    ListedProgram p("[Program]\nPlayerlist=1\nOpenlist=/before\n");
    // The structured binding unpacks the ListedProgram into its fixture, window and list.
    auto &[f, w, list] = p;
    const QStringList paths = p.drop(QStringLiteral("列表"),
        {QStringLiteral("first.wav"), QStringLiteral("a.b.c.wav"), QStringLiteral("third.wav")});
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(paths.size(), 3);
    // A volume that differs from the start value shows whether playing a row resets it.
    w->滑块条_音量->setValue(3);

    doubleClick(list->viewport(), rowCentre(list, 1));
    QCOMPARE(w->播放器->URL(), paths[1]);
    // Notelist key 1 holds the most recent start.
    QCOMPARE(ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QStringLiteral("1")), paths[1]);
    // The history menu shows the file name with its extension, unlike the title column.
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. a.b.c.wav"));
    // Straight to the player: no folder remembered, no volume reset.
    QCOMPARE(
        ReadIniValue(f.configPath(), QStringLiteral("Program"), QStringLiteral("Openlist")), QStringLiteral("/before"));
    QCOMPARE(w->滑块条_音量->value(), 3);
    // Up to 10 seconds are allowed because the real engine has to load and start the file.
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);

    // Another row, then the same one again: each start is recorded.
    doubleClick(list->viewport(), rowCentre(list, 2));
    doubleClick(list->viewport(), rowCentre(list, 2));
    QCOMPARE(w->播放器->URL(), paths[2]);
    // Trace: after row 1, key 1 holds paths[1]; after row 2, keys 1 and 2 hold paths[2] and
    // paths[1]. After row 2 again, keys 1, 2 and 3 hold paths[2], paths[2] and paths[1], so a
    // repeated start is recorded again and older entries move down one key.
    QCOMPARE(ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QStringLiteral("2")), paths[2]);
    QCOMPARE(ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QStringLiteral("3")), paths[1]);
    QCOMPARE(list->topLevelItemCount(), 3);
}

void TestPlaylist::doubleClickWithoutSelectionDoesNothing()
{
    ListedProgram p;
    auto &[f, w, list] = p;

    // An empty list.
    doubleClick(list->viewport(), QPoint(40, 40));
    QCOMPARE(w->播放器->URL(), QString());

    // Rows, none of them selected, a double-click below the last one.
    QVERIFY(!p.drop(QStringLiteral("m"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")}).isEmpty());
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(list->selectedItems().isEmpty());
    // Thirty pixels under the last row's rectangle, which itemAt confirms is empty space.
    const QPoint below(40, list->visualItemRect(list->topLevelItem(1)).bottom() + 30);
    QVERIFY(!list->itemAt(below));
    doubleClick(list->viewport(), below);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(w->播放器->URL(), QString());
    // The config still holds only its starting contents, so nothing was recorded.
    QCOMPARE(f.readConfig(), QByteArray("[Program]\nPlayerlist=1\n"));
    // The first history entry keeps its placeholder text.
    QCOMPARE(w->历史[0]->text(), QStringLiteral("... ..."));
}

void TestPlaylist::doubleClickOnDeletedFile()
{
    ListedProgram p;
    auto &[f, w, list] = p;
    const QStringList paths = p.drop(QStringLiteral("m"), {QStringLiteral("gone.wav")});
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(paths.size(), 1);
    // The row stays while its file is gone from disk.
    QVERIFY(QFile::remove(paths[0]));

    doubleClick(list->viewport(), rowCentre(list, 0));
    // Given to the player as it is, without a message; recorded all the same.
    QCOMPARE(w->播放器->URL(), paths[0]);
    // The wait gives a message box time to appear before the check.
    QTest::qWait(200);
    QVERIFY(!modalIsOpen());
    QCOMPARE(ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QStringLiteral("1")), paths[0]);
    QCOMPARE(list->topLevelItemCount(), 1);
}

void TestPlaylist::rowPlaysBeforeTheDropEnds()
{
    // Rows are added with an event pass after each (shown in batches at the
    // list's repaint rate, the first at once): a double-click on a row that
    // is already there plays it while the rest are still coming.
    ListedProgram p;
    auto &[f, w, list] = p;
    // Only the first file is written; the 400 later paths never exist, which still gives rows,
    // because adding a row does not look at the disk.
    const QString playable = WriteWavs(f.runDir() + QStringLiteral("/m"), {QStringLiteral("early.wav")}).value(0);
    QStringList paths{playable};
    for (int i = 0; i < 400; ++i)
        paths << f.runDir() + QStringLiteral("/m/later%1.wav").arg(i);

    int rowsWhenPlayed = -1;
    // A zero-interval timer fires on every event pass that the drop runs. The first time a row
    // exists, it records the row count, double-clicks row 0 and stops, so it plays only once.
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (list->topLevelItemCount() >= 1 && rowsWhenPlayed < 0) {
            rowsWhenPlayed = list->topLevelItemCount();
            doubleClick(list->viewport(), rowCentre(list, 0));
            poll.stop();
        }
    });
    poll.start();
    emit w->拖放对象->filesDropped(paths.join(QStringLiteral("\r\n")));
    // When emit returns, all 401 rows are present.
    QCOMPARE(list->topLevelItemCount(), paths.size());
    // The count must be at least one and below the total, which proves the play happened partway
    // through the drop.
    QVERIFY(rowsWhenPlayed >= 1 && rowsWhenPlayed < paths.size());
    QCOMPARE(w->播放器->URL(), playable);
    QCOMPARE(ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QStringLiteral("1")), playable);
}

void TestPlaylist::windowDestroyedDuringDrop()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QStringList paths;
    // These paths are never created; only the number of rows matters here.
    for (int i = 0; i < 2000; ++i)
        paths << QStringLiteral("/m/file%1.wav").arg(i);
    // QPointer becomes null when the list is destroyed along with the window.
    QPointer<QTreeWidget> list = w->超级列表框1;
    int rowsWhenDestroyed = -1;
    // The single shot fires on the first event pass inside the drop and deletes the window through
    // Main while rows are still being added.
    QTimer::singleShot(0, this, [&] {
        rowsWhenDestroyed = list->topLevelItemCount();
        delete Main.data();
    });
    emit w->拖放对象->filesDropped(paths.join(QStringLiteral("\r\n")));
    // The emit returns normally with the window and its list gone, and the recorded count shows
    // the drop was cut short after some rows.
    QVERIFY(Main.isNull());
    QVERIFY(list.isNull());
    QVERIFY(rowsWhenDestroyed >= 1 && rowsWhenDestroyed < paths.size());
}

// QTEST_MAIN creates the application object and runs each slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
