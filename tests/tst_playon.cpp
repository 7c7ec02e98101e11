// Playing on through the playlist: the play modes at the end of each row's
// media, rows that cannot be opened, previous and next, the list's keys, the
// current row's mark and items given again, on short clips the real engine
// plays to their end.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "MediaFixtures.h"
#include "PlaylistDrop.h"
#include "ProgramFixture.h"
#include "TestHttpServer.h"
#include "app/KeyControls.h"
#include "library/PlayOn.h"
#include "library/Playlist.h"
#include "playback/GivenItems.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kClipMs = 1000;
// Long enough for every step of a test to happen while it plays.
constexpr double kLongSeconds = 30;
constexpr int kOpenTimeout = 15000;

QString history(int n)
{
    return ReadSetting(QStringLiteral("Notelist"), QString::number(n));
}

// Every media the player was given, and every media that began to play,
// by address.
class StartLog : public QObject {
public:
    explicit StartLog(MainWindow *w) : m_player(w->播放器)
    {
        connect(m_player, &MediaPlayer::OpenStateChange, this, [this](int state) {
            if (state != wmposPlaylistChanging)
                return;
            // A failed open is tried once more by play() at once: one start.
            // (A row played on again comes after playing, or after the
            // failure has shown for seconds.)
            const QString url = m_player->URL();
            const bool retry = !m_given.isEmpty() && m_given.constLast() == url && !m_playedSinceGiven
                && m_sinceGiven.elapsed() < 1500;
            if (!retry) {
                m_given << url;
                m_givenAt << m_clock.elapsed();
                m_sinceGiven.start();
                m_playedSinceGiven = false;
            }
        });
        connect(m_player, &MediaPlayer::StatusChange, this, [this] {
            const int state = m_player->playState();
            if (state == wmppsPlaying && m_lastState != wmppsPlaying) {
                m_played << m_player->URL();
                m_playedSinceGiven = true;
            }
            m_lastState = state;
        });
        m_clock.start();
        m_sinceGiven.start();
    }
    QStringList given() const { return m_given; }
    QList<qint64> givenAt() const { return m_givenAt; }
    QStringList played() const { return m_played; }

private:
    MediaPlayer *m_player;
    QStringList m_given;
    QList<qint64> m_givenAt;
    QStringList m_played;
    int m_lastState = wmppsUndefined;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceGiven;
    bool m_playedSinceGiven = false;
};

QStringList rowAddresses(QTreeWidget *list)
{
    QStringList addresses;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        addresses << list->topLevelItem(i)->text(0);
    return addresses;
}

int markedRows(QTreeWidget *list)
{
    int marked = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        marked += list->topLevelItem(i)->data(0, kCurrentRowRole).toBool() ? 1 : 0;
    return marked;
}

// Chooses a mode as the user does, from a menu filled at that moment.
void chooseMode(const QString &caption)
{
    QMenu menu;
    FillPlayModeMenu(&menu);
    for (QAction *item : menu.actions())
        if (item->text() == caption)
            item->trigger();
}

} // namespace

class TestPlayOn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modeMenu();
    void modesAtTheEndOfEachRow_data();
    void modesAtTheEndOfEachRow();
    void shufflePlaysEachRowOncePerRound();
    void failedRowIsSkippedAfterTwoSeconds_data();
    void failedRowIsSkippedAfterTwoSeconds();
    void listOfFailuresStops_data();
    void listOfFailuresStops();
    void repeatsDoNotFillTheHistory_data();
    void repeatsDoNotFillTheHistory();
    void stopNeverPlaysOn();
    void stopDuringAFailureNeverPlaysOn();
    void brokenStreamNeverPlaysOn();
    void pageKeysGoToPreviousAndNext();
    void listKeepsItsKeys();
    void currentRowIsMarked();
    void currentRowIsScrolledIntoView();
    void removedCurrentRowEndsPlayOn();
    void givenItemAgainBecomesCurrent();
    void configUntouchedUntilTheModeChanges();

private:
    MainWindow *start();
    QString clip(const QString &name, double seconds = kClipMs / 1000.0);
    // Drops the files as the user does; false when their rows did not come.
    bool addRows(const QStringList &paths);
    // A double-click on the row, as the user makes it.
    void doubleClickRow(int row);

    std::unique_ptr<ProgramFixture> m_fixture;
    MainWindow *m_w = nullptr;
    QTreeWidget *m_list = nullptr;
    QTemporaryDir m_media;
};

void TestPlayOn::initTestCase()
{
    QVERIFY(m_media.isValid());
}

void TestPlayOn::init()
{
    start();
}

void TestPlayOn::cleanup()
{
    m_fixture.reset();
    m_w = nullptr;
    m_list = nullptr;
}

MainWindow *TestPlayOn::start()
{
    m_fixture = std::make_unique<ProgramFixture>();
    m_fixture->writeConfig("[Program]\nPlayerlist=1\n");
    m_w = m_fixture->start();
    m_list = m_w->超级列表框1;
    return m_w;
}

QString TestPlayOn::clip(const QString &name, double seconds)
{
    const QString path = m_media.filePath(name);
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

bool TestPlayOn::addRows(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    const int before = m_list->topLevelItemCount();
    return dropOnWindow(m_w, urls)
        && QTest::qWaitFor([&] { return m_list->topLevelItemCount() == before + int(paths.size()); });
}

void TestPlayOn::doubleClickRow(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    m_list->scrollToItem(item);
    const QPoint at = m_list->visualItemRect(item).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestPlayOn::modeMenu()
{
    QMenu menu;
    FillPlayModeMenu(&menu);
    QStringList captions;
    for (QAction *item : menu.actions()) {
        captions << item->text();
        QVERIFY(item->isCheckable());
    }
    QCOMPARE(captions,
        QStringList({QStringLiteral("顺序播放"), QStringLiteral("单个播放"), QStringLiteral("单个循环"),
            QStringLiteral("列表循环"), QStringLiteral("随机播放")}));
    QVERIFY(menu.actions().at(0)->isChecked());

    chooseMode(QStringLiteral("随机播放"));
    QCOMPARE(CurrentPlayMode(), PlayMode::Shuffle);
    // A menu made afterwards shows the choice, one item checked.
    QMenu again;
    FillPlayModeMenu(&again);
    QStringList checked;
    for (QAction *item : again.actions())
        if (item->isChecked())
            checked << item->text();
    QCOMPARE(checked, QStringList{QStringLiteral("随机播放")});
    // Radio items: checking another unchecks the first.
    again.actions().at(3)->trigger();
    QVERIFY(!again.actions().at(4)->isChecked());
    QCOMPARE(CurrentPlayMode(), PlayMode::RepeatAll);
}

void TestPlayOn::modesAtTheEndOfEachRow_data()
{
    QTest::addColumn<QString>("mode");
    // Rows 0, 1, 2 in the order each mode plays them from row 0.
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("顺序播放") << QStringLiteral("顺序播放") << QList<int>{0, 1, 2};
    QTest::newRow("单个播放") << QStringLiteral("单个播放") << QList<int>{0};
    QTest::newRow("单个循环") << QStringLiteral("单个循环") << QList<int>{0, 0, 0, 0};
    QTest::newRow("列表循环") << QStringLiteral("列表循环") << QList<int>{0, 1, 2, 0, 1};
}

void TestPlayOn::modesAtTheEndOfEachRow()
{
    QFETCH(QString, mode);
    QFETCH(QList<int>, order);
    const QStringList clips{
        clip(QStringLiteral("第1集.wav")), clip(QStringLiteral("第2集.wav")), clip(QStringLiteral("第10集.wav"))};
    QVERIFY(addRows(clips));
    chooseMode(mode);
    StartLog log(m_w);
    doubleClickRow(0);
    QStringList expected;
    for (int row : order)
        expected << clips.at(row);
    QTRY_VERIFY_WITH_TIMEOUT(log.played().size() >= order.size(), kOpenTimeout * 2);
    if (mode == QStringLiteral("单个循环") || mode == QStringLiteral("列表循环")) {
        QCOMPARE(log.played().mid(0, order.size()), expected);
        // It goes on until the user stops it.
        m_w->按钮_停止->click();
    } else {
        // Then it stops: nothing more is started after the last end.
        QTRY_COMPARE_WITH_TIMEOUT(m_w->播放器->playState(), int(wmppsStopped), kOpenTimeout);
        QTest::qWait(kClipMs + 1500);
        QCOMPARE(log.played(), expected);
        QCOMPARE(log.given(), expected);
        QCOMPARE(m_w->播放器->playState(), int(wmppsStopped));
        QCOMPARE(CurrentRow(), m_list->topLevelItem(order.constLast()));
    }
    // The user's selection stays on the row clicked.
    QCOMPARE(m_list->selectedItems(), QList<QTreeWidgetItem *>{m_list->topLevelItem(0)});
    // The history has each row advanced to, the latest on top; a repeat of
    // the media just played is not recorded again.
    QStringList recorded;
    for (const QString &address : log.played())
        if (recorded.isEmpty() || recorded.constFirst() != address)
            recorded.prepend(address);
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(history(n), recorded.value(n - 1));
}

void TestPlayOn::shufflePlaysEachRowOncePerRound()
{
    const QStringList clips{clip(QStringLiteral("第1集.wav"), 0.5), clip(QStringLiteral("第2集.wav"), 0.5),
        clip(QStringLiteral("第10集.wav"), 0.5)};
    QVERIFY(addRows(clips));
    chooseMode(QStringLiteral("随机播放"));
    StartLog log(m_w);
    doubleClickRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(log.played().size() >= 9, kOpenTimeout * 3);
    m_w->按钮_停止->click();
    const QStringList played = log.played();
    QCOMPARE(played.first(), clips.at(1));
    for (int round = 0; round < 3; ++round) {
        QStringList one = played.mid(round * 3, 3);
        one.sort();
        QStringList all = clips;
        all.sort();
        QCOMPARE(one, all);
    }
    // A new round does not begin with the row that ended the last.
    QVERIFY(played.at(3) != played.at(2));
    QVERIFY(played.at(6) != played.at(5));
}

void TestPlayOn::failedRowIsSkippedAfterTwoSeconds_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("zero bytes") << false;
    QTest::newRow("file deleted") << true;
}

void TestPlayOn::failedRowIsSkippedAfterTwoSeconds()
{
    QFETCH(bool, deleted);
    const QString bad = m_media.filePath(deleted ? QStringLiteral("第3集.wav") : QStringLiteral("空.wav"));
    QVERIFY(MediaFixtures::writeBytes(bad, QByteArray()));
    const QStringList rows{clip(QStringLiteral("第1集.wav")), bad, clip(QStringLiteral("第2集.wav"))};
    QVERIFY(addRows(rows));
    if (deleted)
        QVERIFY(QFile::remove(bad));
    StartLog log(m_w);
    doubleClickRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(log.given().size(), 2, kOpenTimeout);
    QCOMPARE(log.given().at(1), bad);
    // No message box holds the list up; the failure shows in the status line.
    QTRY_COMPARE_WITH_TIMEOUT(m_w->标签_状态->text(), QStringLiteral(" 无法打开媒体文件"), kOpenTimeout);
    QCOMPARE(CurrentRow(), m_list->topLevelItem(1));
    QTRY_COMPARE_WITH_TIMEOUT(log.given().size(), 3, kOpenTimeout);
    QCOMPARE(log.given().at(2), rows.at(2));
    QVERIFY2(log.givenAt().at(2) - log.givenAt().at(1) >= kFailureShownMs,
        qPrintable(QString::number(log.givenAt().at(2) - log.givenAt().at(1))));
    QTRY_COMPARE_WITH_TIMEOUT(log.played(), QStringList({rows.at(0), rows.at(2)}), kOpenTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->播放器->playState(), int(wmppsStopped), kOpenTimeout);
}

void TestPlayOn::listOfFailuresStops_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("列表循环") << QStringLiteral("列表循环");
    QTest::newRow("随机播放") << QStringLiteral("随机播放");
    QTest::newRow("单个循环") << QStringLiteral("单个循环");
}

void TestPlayOn::listOfFailuresStops()
{
    QFETCH(QString, mode);
    const QString empty = m_media.filePath(QStringLiteral("空.wav"));
    QVERIFY(MediaFixtures::writeBytes(empty, QByteArray()));
    const QString gone = m_media.filePath(QStringLiteral("不存在.wav"));
    QVERIFY(addRows({empty, gone}));
    chooseMode(mode);
    StartLog log(m_w);
    doubleClickRow(0);
    // Each row once at most; then no more tries.
    const int expected = mode == QStringLiteral("单个循环") ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(log.given().size(), expected, kOpenTimeout);
    QTest::qWait(2 * kFailureShownMs + 1500);
    QCOMPARE(log.given().size(), expected);
    QStringList tried = log.given();
    tried.sort();
    QStringList rows = rowAddresses(m_list).mid(0, expected);
    if (expected == 2)
        rows.sort();
    QCOMPARE(tried, rows);
    QCOMPARE(m_w->标签_状态->text(), QStringLiteral(" 无法打开媒体文件"));
}

void TestPlayOn::repeatsDoNotFillTheHistory_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("oneRow");
    QTest::newRow("单个循环") << QStringLiteral("单个循环") << false;
    QTest::newRow("列表循环 of one row") << QStringLiteral("列表循环") << true;
}

void TestPlayOn::repeatsDoNotFillTheHistory()
{
    QFETCH(QString, mode);
    QFETCH(bool, oneRow);
    const QString first = clip(QStringLiteral("第1集.wav"), 0.5);
    const QString other = clip(QStringLiteral("第2集.wav"), 0.5);
    QVERIFY(addRows(oneRow ? QStringList{first} : QStringList{first, other}));
    // Something else in the history before, to see it is not pushed out.
    StartPlayback(other);
    chooseMode(mode);
    StartLog log(m_w);
    doubleClickRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(log.played().size() >= 5, kOpenTimeout * 2);
    m_w->按钮_停止->click();
    QCOMPARE(log.played().mid(0, 5), QStringList(5, first));
    QCOMPARE(history(1), first);
    QCOMPARE(history(2), other);
    QCOMPARE(history(3), QString());
}

void TestPlayOn::stopNeverPlaysOn()
{
    QVERIFY(addRows({clip(QStringLiteral("第1集.wav"), kLongSeconds), clip(QStringLiteral("第2集.wav"))}));
    chooseMode(QStringLiteral("列表循环"));
    StartLog log(m_w);
    doubleClickRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 1, kOpenTimeout);
    m_w->按钮_停止->click();
    QTRY_COMPARE(m_w->播放器->playState(), int(wmppsStopped));
    QTest::qWait(kFailureShownMs + 500);
    QCOMPARE(log.given().size(), 1);
    QCOMPARE(m_w->播放器->playState(), int(wmppsStopped));
    // The row stays the current one; play starts it again.
    QCOMPARE(CurrentRow(), m_list->topLevelItem(0));
}

void TestPlayOn::stopDuringAFailureNeverPlaysOn()
{
    const QString empty = m_media.filePath(QStringLiteral("空.wav"));
    QVERIFY(MediaFixtures::writeBytes(empty, QByteArray()));
    QVERIFY(addRows({empty, clip(QStringLiteral("第2集.wav"))}));
    StartLog log(m_w);
    doubleClickRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->标签_状态->text(), QStringLiteral(" 无法打开媒体文件"), kOpenTimeout);
    m_w->按钮_停止->click();
    QTest::qWait(kFailureShownMs + 1000);
    QCOMPARE(log.given(), QStringList{empty});
}

void TestPlayOn::brokenStreamNeverPlaysOn()
{
    TestHttpServer server;
    QVERIFY(server.start());
    const QByteArray body = MediaFixtures::wav([] {
        MediaFixtures::WavSpec spec;
        spec.seconds = 2.5;
        return spec;
    }());
    server.serveCut(QStringLiteral("/cut.wav"), body, body.size() * 2 / 5, "audio/wav");
    const QString stream = server.url(QStringLiteral("/cut.wav"));
    const QString next = clip(QStringLiteral("第2集.wav"));
    StartLog log(m_w);
    // Given from outside: both become rows, the stream the current one.
    OpenGivenItems({stream, next});
    QTRY_COMPARE(m_list->topLevelItemCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(log.played(), QStringList{stream}, kOpenTimeout);
    QCOMPARE(CurrentRow(), m_list->topLevelItem(0));
    // It breaks off: stopped, not ended, and nothing follows.
    QTRY_COMPARE_WITH_TIMEOUT(m_w->播放器->playState(), int(wmppsStopped), kOpenTimeout);
    QTest::qWait(kFailureShownMs + 1000);
    QCOMPARE(log.given(), QStringList{stream});
}

void TestPlayOn::pageKeysGoToPreviousAndNext()
{
    InstallKeyControls();
    const QStringList clips{clip(QStringLiteral("第1集.wav"), kLongSeconds),
        clip(QStringLiteral("第2集.wav"), kLongSeconds), clip(QStringLiteral("第10集.wav"), kLongSeconds)};
    QVERIFY(addRows(clips));
    StartLog log(m_w);
    // Nothing current yet: next is the first row.
    QTest::keyClick(m_w->按钮_打开, Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(log.played(), QStringList{clips.at(0)}, kOpenTimeout);
    QCOMPARE(CurrentRow(), m_list->topLevelItem(0));

    // Anywhere in the window, the list included.
    QTest::keyClick(m_w->进度滑块条, Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 2, kOpenTimeout);
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 3, kOpenTimeout);
    QCOMPARE(log.played(), clips);
    // Past the last row in 顺序播放: nothing.
    QTest::keyClick(m_list, Qt::Key_PageDown);
    QTest::qWait(500);
    QCOMPARE(log.given().size(), 3);
    QTest::keyClick(m_list, Qt::Key_PageUp);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 4, kOpenTimeout);
    QCOMPARE(log.played().at(3), clips.at(1));
    QCOMPARE(CurrentRow(), m_list->topLevelItem(1));
    QCOMPARE(history(1), clips.at(1));
    QCOMPARE(history(2), clips.at(2));
    // 列表循环 goes round at both ends.
    chooseMode(QStringLiteral("列表循环"));
    QTest::keyClick(m_list, Qt::Key_PageUp);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 5, kOpenTimeout);
    QTest::keyClick(m_list, Qt::Key_PageUp);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 6, kOpenTimeout);
    QCOMPARE(log.played().mid(4), QStringList({clips.at(0), clips.at(2)}));
    // No selection was made by any of it.
    QVERIFY(m_list->selectedItems().isEmpty());
}

void TestPlayOn::listKeepsItsKeys()
{
    InstallKeyControls();
    const QStringList clips{clip(QStringLiteral("第1集.wav"), kLongSeconds),
        clip(QStringLiteral("第2集.wav"), kLongSeconds), clip(QStringLiteral("第10集.wav"), kLongSeconds)};
    QVERIFY(addRows(clips));
    StartLog log(m_w);
    m_list->setFocus();
    m_list->setCurrentItem(m_list->topLevelItem(0));
    const int volume = m_w->滑块条_音量->value();
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), m_list->topLevelItem(1));
    QTest::keyClick(m_list, Qt::Key_End);
    QCOMPARE(m_list->currentItem(), m_list->topLevelItem(2));
    QTest::keyClick(m_list, Qt::Key_Home);
    QCOMPARE(m_list->currentItem(), m_list->topLevelItem(0));
    QTest::keyClick(m_list, Qt::Key_Down);
    QTest::keyClick(m_list, Qt::Key_Up);
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), m_list->topLevelItem(1));
    QCOMPARE(m_w->滑块条_音量->value(), volume);
    QCOMPARE(log.given(), QStringList());

    // Enter plays the row with the focus.
    QTest::keyClick(m_list, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(log.played(), QStringList{clips.at(1)}, kOpenTimeout);
    QCOMPARE(CurrentRow(), m_list->topLevelItem(1));
    QCOMPARE(history(1), clips.at(1));
    // With several selected, still the one with the focus.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->topLevelItem(0)->setSelected(true);
    m_list->setCurrentItem(m_list->topLevelItem(2), 0, QItemSelectionModel::Select);
    QCOMPARE(m_list->selectedItems().size(), 3);
    QTest::keyClick(m_list, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 2, kOpenTimeout);
    QCOMPARE(log.played().at(1), clips.at(2));

    // Elsewhere Up and Down stay the volume's.
    QTest::keyClick(m_w->按钮_打开, Qt::Key_Down);
    QCOMPARE(m_w->滑块条_音量->value(), volume - 1);
}

void TestPlayOn::currentRowIsMarked()
{
    const QStringList clips{
        clip(QStringLiteral("第1集.wav"), kLongSeconds), clip(QStringLiteral("第2集.wav"), kLongSeconds)};
    QVERIFY(addRows(clips));
    QCOMPARE(CurrentRow(), nullptr);
    m_list->topLevelItem(0)->setSelected(true);
    PlayRow(m_list->topLevelItem(1));
    QTRY_COMPARE(CurrentRow(), m_list->topLevelItem(1));
    QCOMPARE(markedRows(m_list), 1);
    QVERIFY(m_list->topLevelItem(1)->font(1).bold());
    QVERIFY(!m_list->topLevelItem(0)->font(1).bold());
    // The title itself stays as it was; the marker is drawn before it.
    QCOMPARE(m_list->topLevelItem(1)->text(1), QStringLiteral("第2集"));
    QCOMPARE(m_list->selectedItems(), QList<QTreeWidgetItem *>{m_list->topLevelItem(0)});

    PlayRow(m_list->topLevelItem(0));
    QTRY_COMPARE(CurrentRow(), m_list->topLevelItem(0));
    QCOMPARE(markedRows(m_list), 1);
    QVERIFY(!m_list->topLevelItem(1)->font(1).bold());

    // A move by taking and putting back keeps the mark.
    QTreeWidgetItem *moved = m_list->takeTopLevelItem(0);
    m_list->addTopLevelItem(moved);
    QCOMPARE(CurrentRow(), moved);

    // Media that is no row (the open dialog's) leaves no row current; the
    // same address as a row makes that row current.
    const QString outside = clip(QStringLiteral("别的.wav"), kLongSeconds);
    OpenMedia(outside);
    QTRY_COMPARE(CurrentRow(), nullptr);
    OpenMedia(clips.at(1));
    QTRY_COMPARE(CurrentRow(), m_list->topLevelItem(0));
}

void TestPlayOn::currentRowIsScrolledIntoView()
{
    const QString far = clip(QStringLiteral("第60集.wav"), kLongSeconds);
    QStringList rows;
    for (int i = 1; i < 60; ++i)
        rows << m_media.filePath(QStringLiteral("第%1集.wav").arg(i));
    rows << far;
    AddDroppedFiles(rows.join(QStringLiteral("\r\n")));
    QCOMPARE(m_list->topLevelItemCount(), 60);
    m_list->scrollToTop();
    QTreeWidgetItem *last = m_list->topLevelItem(59);
    // The row's band, top to bottom (its first column has no width).
    const auto shown = [&] {
        const QRect band = m_list->visualItemRect(last);
        return band.top() >= 0 && band.bottom() < m_list->viewport()->height();
    };
    QVERIFY(!shown());
    // Opened some other way than from the list, it is still its row.
    OpenMedia(far);
    QTRY_COMPARE(CurrentRow(), last);
    QVERIFY(shown());
    QVERIFY(m_list->selectedItems().isEmpty());
}

void TestPlayOn::removedCurrentRowEndsPlayOn()
{
    const QStringList clips{clip(QStringLiteral("第1集.wav")), clip(QStringLiteral("第2集.wav"))};
    QVERIFY(addRows(clips));
    StartLog log(m_w);
    doubleClickRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 1, kOpenTimeout);
    delete m_list->takeTopLevelItem(0);
    QCOMPARE(CurrentRow(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->播放器->playState(), int(wmppsStopped), kOpenTimeout);
    QTest::qWait(1000);
    QCOMPARE(log.given(), QStringList{clips.at(0)});
}

void TestPlayOn::givenItemAgainBecomesCurrent()
{
    const QStringList clips{
        clip(QStringLiteral("第1集.wav"), kLongSeconds), clip(QStringLiteral("第2集.wav"), kLongSeconds)};
    QVERIFY(addRows(clips));
    StartLog log(m_w);
    // As a file manager gives it: a file:// URL of a file already a row.
    OpenGivenItems({QUrl::fromLocalFile(clips.at(1)).toString()});
    QTRY_COMPARE_WITH_TIMEOUT(log.played(), QStringList{clips.at(1)}, kOpenTimeout);
    QCOMPARE(rowAddresses(m_list), clips);
    QCOMPARE(CurrentRow(), m_list->topLevelItem(1));

    // A new item is appended once and becomes current; the row given again
    // with it gains no copy.
    const QString third = clip(QStringLiteral("第10集.wav"), kLongSeconds);
    OpenGivenItems({third, clips.at(0), third});
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 2, kOpenTimeout);
    QCOMPARE(rowAddresses(m_list), clips + QStringList{third});
    QCOMPARE(CurrentRow(), m_list->topLevelItem(2));

    // A drop still appends, copies included.
    QVERIFY(addRows({clips.at(0)}));
    QCOMPARE(m_list->topLevelItemCount(), 4);
    QCOMPARE(CurrentRow(), m_list->topLevelItem(2));
}

void TestPlayOn::configUntouchedUntilTheModeChanges()
{
    const QStringList clips{clip(QStringLiteral("第1集.wav")), clip(QStringLiteral("第2集.wav"))};
    QVERIFY(addRows(clips));
    StartLog log(m_w);
    doubleClickRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(log.played().size(), 2, kOpenTimeout * 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->播放器->playState(), int(wmppsStopped), kOpenTimeout);
    // Choosing the mode already in effect is no change.
    chooseMode(QStringLiteral("顺序播放"));
    // The keys of [Program] are those the file had; the history is there.
    const QByteArray config = m_fixture->readConfig();
    QVERIFY2(config.startsWith("[Program]\nPlayerlist=1\n[Notelist]\n"), config.constData());
    QVERIFY(!config.contains("PlayMode"));
    QCOMPARE(history(1), clips.at(1));
    QCOMPARE(history(2), clips.at(0));

    chooseMode(QStringLiteral("列表循环"));
    QVERIFY(m_fixture->readConfig().contains("\nPlayMode=3\n"));
    QCOMPARE(CurrentPlayMode(), PlayMode::RepeatAll);
    // Written by hand, an unknown value reads as the default.
    WriteSetting(QStringLiteral("Program"), QStringLiteral("PlayMode"), QStringLiteral("9"));
    QCOMPARE(CurrentPlayMode(), PlayMode::InOrder);
}

QTEST_MAIN(TestPlayOn)
#include "tst_playon.moc"
