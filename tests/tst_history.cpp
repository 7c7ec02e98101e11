// The recent-media history: Notelist keys "1".."5" of Config.ini and the
// five history items of the play menu, with the real program and engine.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "TestHttpServer.h"
#include "library/History.h"
#include "platform/IniFile.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "ui/MainWindow.h"

namespace {

// Reads key n, as its decimal text, of section Notelist in the fixture's Config.ini. The tests
// compare a missing key and an empty value alike with QString(): the placeholder test expects five
// empty entries from a file that has no Notelist keys at all.
QString entry(const ProgramFixture &f, int n)
{
    return ReadIniValue(f.configPath(), QStringLiteral("Notelist"), QString::number(n));
}

// Gives the values of keys 1 to 5, so index 0 is key "1", the newest entry. It cannot tell an
// absent key from an empty one; notelistKeys does that.
QStringList entries(const ProgramFixture &f)
{
    QStringList all;
    for (int n = 1; n <= 5; ++n)
        all << entry(f, n);
    return all;
}

// The keys present in section Notelist of the file, in file order.
QStringList notelistKeys(const ProgramFixture &f)
{
    // Scans the raw bytes rather than asking the ini reader, so both the presence and the file
    // order of keys can be checked. For example, "[Notelist]\n1=\n2=/m/x" gives {"1", "2"}.
    QStringList keys;
    // This is true only after a header matching "[Notelist]" in any case; any other header turns
    // it off again.
    bool inSection = false;
    for (const QByteArray &raw : f.readConfig().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QStringLiteral("[Notelist]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Lines without '=' are skipped, and the key is the trimmed text before the first '='.
        if (inSection && line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0).trimmed();
    }
    return keys;
}

// Makes the folder, then writes a two-second WAV into it. On a failed write it returns an empty
// string, so a broken fixture shows up as an empty path in the comparisons that follow.
QString makeWav(const QString &dir, const QString &name)
{
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    MediaFixtures::WavSpec spec;
    spec.seconds = 2;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// Numbers the values from 1 and writes them unescaped. For example, {"a", "b"} becomes
// "[Notelist]\n1=a\n2=b\n".
QString notelist(const QStringList &values)
{
    QString text = QStringLiteral("[Notelist]\n");
    for (int i = 0; i < values.size(); ++i)
        text += QStringLiteral("%1=%2\n").arg(i + 1).arg(values[i]);
    return text;
}

// Gives one string per item of w->历史, in menu order. A hidden item reads "<hidden>", so one
// QCOMPARE checks both the text and the visibility of all items.
QStringList menuCaptions(MainWindow *w)
{
    QStringList shown;
    for (QAction *item : w->历史)
        shown << (item->isVisible() ? item->text() : QStringLiteral("<hidden>"));
    return shown;
}

// Makes Config.ini and its folder read-only. Root writes regardless of file
// modes, so for root the writes are made to fail by allowing no new file
// descriptors (the write cannot open the file, as in a read-only folder);
// that lasts only until the routine gives the window a child (its message
// box), so nothing else is starved.
class WriteBlocker : public QObject {
public:
    // If the modes alone stop writes, no limit is set and no filter is installed; the modes are
    // undone by release().
    WriteBlocker(const QString &dir, QObject *window) : m_dir(dir), m_window(window)
    {
        ::chmod(QFile::encodeName(dir + QStringLiteral("/Config.ini")).constData(), 0444);
        ::chmod(QFile::encodeName(dir).constData(), 0555);
        // If a file can still be created in the 0555 folder, the modes do not bind, so the
        // descriptor limit is used as well.
        QFile probe(dir + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            ::getrlimit(RLIMIT_NOFILE, &m_saved);
            rlimit none = m_saved;
            none.rlim_cur = 0;
            // m_limited is set only if setrlimit succeeded, so restoreLimit never resets a limit
            // that was not changed.
            m_limited = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
            window->installEventFilter(this);
        }
    }
    // Runs release when the scope ends, so the modes are restored even when a failed QVERIFY
    // returns early.
    ~WriteBlocker() override { release(); }
    // May run twice: once from the message-box callback and once from the destructor. restoreLimit
    // is guarded by m_limited, and repeating the chmod calls gives the same modes.
    void release()
    {
        restoreLimit();
        ::chmod(QFile::encodeName(m_dir).constData(), 0755);
        ::chmod(QFile::encodeName(m_dir + QStringLiteral("/Config.ini")).constData(), 0644);
    }

protected:
    // Returns false so the window still gets every event. The first ChildAdded ends the limit.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            restoreLimit();
        return false;
    }

private:
    // Also removes the filter, so a later ChildAdded does nothing more.
    void restoreLimit()
    {
        if (m_limited) {
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
            m_limited = false;
        }
        // m_window is a QPointer, so it is null here if the window was already destroyed.
        if (m_window)
            m_window->removeEventFilter(this);
    }

    QString m_dir;
    QPointer<QObject> m_window;
    rlimit m_saved{};
    bool m_limited = false;
};

// menuMeanwhile holds the menu captions as they were while the box was still open.
struct SeenMessage {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList menuMeanwhile;
};

// Answers the next message box with OK, recording what it showed.
std::unique_ptr<ModalAnswer> answerMessage(SeenMessage &seen, MainWindow *w, std::function<void()> first = {})
{
    // The lambda captures seen by reference, so seen must outlive the returned ModalAnswer. first
    // runs before the box is read or closed.
    return std::make_unique<ModalAnswer>(ModalAnswer::ofType<QMessageBox>(), [&seen, w, first](QWidget *modal) {
        if (first)
            first();
        auto *box = static_cast<QMessageBox *>(modal);
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.menuMeanwhile = menuCaptions(w);
        // Closing with OK lets the blocked choose() call return.
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

// QTest runs the private slots in the order they are declared, and each _data slot supplies rows
// to the slot of the same name.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void sixStartsKeepTheLastFive();
    void sameFileTwice();
    void addressThatCannotBeStoredLeavesTheHistory();
    void firstStartWritesAllFiveKeys();
    void replayKeepsOrderAndMenu();
    void placeholderAsksForAFileAndDoesNotRecordIt();
    void handEditedFileWithKeyOneEmpty();
    void emptyOrMissingHistory_data();
    void emptyOrMissingHistory();
    void captions_data();
    void captions();
    void longCaptions_data();
    void longCaptions();
    void entryWithoutNameReplacesStaleCaption();
    void addressOfBothKindsIsRecordedTwice();
    void entryNumberOutOfRangeDoesNothing();
    void clearing();
    void clearingReadOnlyFile();
    void twoWindowsRecordingAtOnceKeepBothEntries();
};

// Six opens against five slots: the oldest, f1, drops out and the newest stands at key 1.
void TestHistory::sixStartsKeepTheLastFive()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QStringList paths;
    for (int i = 1; i <= 6; ++i) {
        paths << makeWav(f.runDir() + QStringLiteral("/媒体"), QStringLiteral("f%1.wav").arg(i));
        OpenMedia(paths.last());
    }
    // Traced: paths[5] (f6) is key 1 and paths[1] (f2) is key 5, while paths[0] (f1) is gone.
    QCOMPARE(entries(f), (QStringList{paths[5], paths[4], paths[3], paths[2], paths[1]}));
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("1. f6.wav"), QStringLiteral("2. f5.wav"), QStringLiteral("3. f4.wav"),
            QStringLiteral("4. f3.wav"), QStringLiteral("5. f2.wav")}));
    QVERIFY(w->menuItem(QStringLiteral("清空历史记录"))->isEnabled());
    QCOMPARE(w->播放器->URL(), paths[5]);
    // The history survives a restart through the file alone.
    f.stop();
    // A new start rebuilds the menu from Config.ini alone.
    w = f.start();
    QCOMPARE(menuCaptions(w).first(), QStringLiteral("1. f6.wav"));
    QCOMPARE(menuCaptions(w).last(), QStringLiteral("5. f2.wav"));
}

void TestHistory::addressThatCannotBeStoredLeavesTheHistory()
{
    // A line break is allowed in a file name but cannot be stored in the
    // file; the entries then stay where they were instead of moving down.
    ProgramFixture f;
    MainWindow *w = f.start();
    const QString first = makeWav(f.runDir() + QStringLiteral("/m"), QStringLiteral("first.wav"));
    const QString broken = makeWav(f.runDir() + QStringLiteral("/m"), QStringLiteral("two\nlines.wav"));
    OpenMedia(first);
    OpenMedia(broken);
    // Only the first open is recorded: the name with a line break leaves all five keys as they
    // were.
    QCOMPARE(entries(f), (QStringList{first, QString(), QString(), QString(), QString()}));
    QCOMPARE(menuCaptions(w).first(), QStringLiteral("1. first.wav"));
}

void TestHistory::sameFileTwice()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    const QString path = makeWav(f.runDir() + QStringLiteral("/m"), QStringLiteral("same.wav"));
    OpenMedia(path);
    OpenMedia(path);
    // The same path is not merged; it takes two slots, and items 3 to 5 stay hidden.
    QCOMPARE(entries(f), (QStringList{path, path, QString(), QString(), QString()}));
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("1. same.wav"), QStringLiteral("2. same.wav"), QStringLiteral("<hidden>"),
            QStringLiteral("<hidden>"), QStringLiteral("<hidden>")}));
}

void TestHistory::firstStartWritesAllFiveKeys()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    // No file exists yet, so the key order checked below comes from writing a new file.
    QVERIFY(!QFile::exists(f.configPath()));
    const QString path = makeWav(f.runDir() + QStringLiteral("/m"), QStringLiteral("first.wav"));
    OpenMedia(path);
    // A new file gets all five keys, written from 5 down to 1, even though only key 1 holds a
    // value.
    QCOMPARE(notelistKeys(f), (QStringList{"5", "4", "3", "2", "1"}));
    QCOMPARE(entries(f), (QStringList{path, QString(), QString(), QString(), QString()}));
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("1. first.wav"), QStringLiteral("<hidden>"), QStringLiteral("<hidden>"),
            QStringLiteral("<hidden>"), QStringLiteral("<hidden>")}));
    QVERIFY(w->menuItem(QStringLiteral("清空历史记录"))->isEnabled());
    // The engine really plays what was recorded.
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
}

void TestHistory::replayKeepsOrderAndMenu()
{
    ProgramFixture f;
    const QString dir = f.runDir() + QStringLiteral("/旧");
    const QStringList paths{makeWav(dir, QStringLiteral("a.wav")), makeWav(dir, QStringLiteral("b.wav")),
        makeWav(dir, QStringLiteral("c.wav"))};
    f.writeConfig(notelist(paths).toUtf8());
    MainWindow *w = f.start();
    const QStringList before = menuCaptions(w);
    QCOMPARE(before.mid(0, 3),
        (QStringList{QStringLiteral("1. a.wav"), QStringLiteral("2. b.wav"), QStringLiteral("3. c.wav")}));

    // Index 2 is the item captioned "3. c.wav". Replaying it does not move it to the top: the
    // values, the key order and the menu all stay as before.
    ProgramFixture::choose(w->历史[2]);
    QCOMPARE(w->播放器->URL(), paths[2]);
    QCOMPARE(entries(f).mid(0, 3), paths);
    QCOMPARE(notelistKeys(f), (QStringList{"1", "2", "3"}));
    QCOMPARE(menuCaptions(w), before);
    // A local entry still remembers its folder.
    QCOMPARE(ReadIniValue(f.configPath(), QStringLiteral("Program"), QStringLiteral("Openlist")), dir);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 10000);
}

void TestHistory::placeholderAsksForAFileAndDoesNotRecordIt()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    // With no history, item 0 is the visible, enabled placeholder "... ...".
    QCOMPARE(w->历史[0]->text(), QStringLiteral("... ..."));
    QVERIFY(w->历史[0]->isVisible() && w->历史[0]->isEnabled());
    const QString path = makeWav(f.runDir() + QStringLiteral("/m"), QStringLiteral("chosen.wav"));

    // The answer must be set up before choose(), because the file dialog is modal and blocks until
    // it is answered.
    ModalAnswer answer(ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")),
        [&](QWidget *modal) { QVERIFY(typeIntoFileDialog(static_cast<QFileDialog *>(modal), path)); });
    ProgramFixture::choose(w->历史[0]);
    QVERIFY(answer.answered());
    QCOMPARE(w->播放器->URL(), path);
    // A file picked from the placeholder plays but is not recorded: no Notelist key is written at
    // all.
    QCOMPARE(entries(f), QStringList(5));
    QCOMPARE(notelistKeys(f), QStringList());
    QCOMPARE(w->历史[0]->text(), QStringLiteral("... ..."));
}

void TestHistory::handEditedFileWithKeyOneEmpty()
{
    ProgramFixture f;
    f.writeConfig("[Notelist]\n1=\n2=/m/two.avi\n3=/m/three.avi\n");
    MainWindow *w = f.start();
    // An empty key 1 counts as no history: only the placeholder shows, even though keys 2 and 3
    // hold paths.
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("... ..."), QStringLiteral("<hidden>"), QStringLiteral("<hidden>"),
            QStringLiteral("<hidden>"), QStringLiteral("<hidden>")}));
    QVERIFY(!w->menuItem(QStringLiteral("清空历史记录"))->isEnabled());

    // Edited again while the program runs: the next refresh hides what the
    // earlier one showed.
    const QString path = makeWav(f.runDir() + QStringLiteral("/m"), QStringLiteral("new.wav"));
    OpenMedia(path);
    // The new path takes key 1 and each old key moves down one: the empty key 1 goes to 2, key 2
    // to 3, key 3 to 4, and the empty key 5 drops out.
    QCOMPARE(entries(f),
        (QStringList{path, QString(), QStringLiteral("/m/two.avi"), QStringLiteral("/m/three.avi"), QString()}));
    // A free slot keeps its item as it was (hidden here).
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("1. new.wav"), QStringLiteral("<hidden>"), QStringLiteral("3. two.avi"),
            QStringLiteral("4. three.avi"), QStringLiteral("<hidden>")}));
}

void TestHistory::emptyOrMissingHistory_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("no Notelist section") << QByteArray("[Program]\nPlayerlist=1\n");
    QTest::newRow("cleared") << QByteArray("[Notelist]\n1=\n2=\n3=\n4=\n5=\n");
}

void TestHistory::emptyOrMissingHistory()
{
    QFETCH(QByteArray, config);
    ProgramFixture f;
    // An empty row writes no file at all, which is how the "no file" case arises.
    if (!config.isEmpty())
        f.writeConfig(config);
    MainWindow *w = f.start();
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("... ..."), QStringLiteral("<hidden>"), QStringLiteral("<hidden>"),
            QStringLiteral("<hidden>"), QStringLiteral("<hidden>")}));
    QVERIFY(!w->menuItem(QStringLiteral("清空历史记录"))->isEnabled());
}

// The expected rule is the text after the last '/'. If that is empty, the text after the last '\'
// is used, and if that is empty too, the whole value. Every '&' is doubled. Each value goes to key
// 2, hence the "2. " prefix.
void TestHistory::captions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("caption");
    QTest::newRow("drive path") << QStringLiteral("D:\\影片\\clip.avi") << QStringLiteral("2. clip.avi");
    QTest::newRow("network address") << QStringLiteral("http://127.0.0.1:8080/tv/live.asf")
                                     << QStringLiteral("2. live.asf");
    QTest::newRow("local path") << QStringLiteral("/home/用户/影片/片段.mkv") << QStringLiteral("2. 片段.mkv");
    QTest::newRow("slash has the last word")
        << QStringLiteral("D:\\影片/dir\\clip.avi") << QStringLiteral("2. dir\\clip.avi");
    QTest::newRow("backslash after the last slash, nothing after it")
        << QStringLiteral("http://127.0.0.1/a\\b/") << QStringLiteral("2. b/");
    QTest::newRow("address ending in a slash")
        << QStringLiteral("http://127.0.0.1/live/") << QStringLiteral("2. http://127.0.0.1/live/");
    QTest::newRow("path ending in a backslash") << QStringLiteral("D:\\影片\\") << QStringLiteral("2. D:\\影片\\");
    QTest::newRow("no separator") << QStringLiteral("clip.avi") << QStringLiteral("2. clip.avi");
    QTest::newRow("ampersand") << QStringLiteral("/m/Tom & Jerry.avi") << QStringLiteral("2. Tom && Jerry.avi");
    QTest::newRow("ampersands in a whole address")
        << QStringLiteral("http://127.0.0.1/?a=1&b=2/") << QStringLiteral("2. http://127.0.0.1/?a=1&&b=2/");
    const QString fits = QStringLiteral("Some.Film.Name.2019.Part.1.1080p.mkv");
    QTest::newRow("long name that fits") << QStringLiteral("/m/") + fits << QStringLiteral("2. ") + fits;
}

void TestHistory::captions()
{
    QFETCH(QString, stored);
    QFETCH(QString, caption);
    ProgramFixture f;
    // Key 1 is filled as well, so the value under test is the second item and item 2 must stay
    // hidden.
    f.writeConfig(notelist({QStringLiteral("/m/one.avi"), stored}).toUtf8());
    MainWindow *w = f.start();
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. one.avi"));
    QCOMPARE(w->历史[1]->text(), caption);
    QVERIFY(w->历史[1]->isVisible());
    QVERIFY(!w->历史[2]->isVisible());
    // The menu shows the name as it is: a doubled "&" makes no access key.
    QCOMPARE(QKeySequence::mnemonic(caption), QKeySequence());
    QCOMPARE(w->历史[1]->toolTip(), stored);
    QCOMPARE(w->历史[1]->statusTip(), stored);
}

void TestHistory::longCaptions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("start"); // of the caption, kept
    QTest::addColumn<QString>("end");   // of the caption, kept
    // Each row expects the caption to keep the given start and end while the middle of the
    // overlong name is dropped.
    QTest::newRow("Latin name") << QStringLiteral("/m/start-") + QString(300, QLatin1Char('x'))
            + QStringLiteral("-end.avi")
                                << QStringLiteral("2. start-x") << QStringLiteral("x-end.avi");
    QTest::newRow("Chinese name") << QStringLiteral("/home/用户/开头") + QString(150, QChar(0x5F71))
            + QStringLiteral("第二部分.mkv")
                                  << QStringLiteral("2. 开头影") << QStringLiteral("影第二部分.mkv");
    QTest::newRow("whole address") << QStringLiteral("http://127.0.0.1/") + QString(300, QLatin1Char('a'))
            + QStringLiteral("/z/") << QStringLiteral("2. http://127.0.0.1/a")
                                   << QStringLiteral("a/z/");
    QTest::newRow("ampersands kept single in the menu")
        << QStringLiteral("/m/Tom & Jerry ") + QString(300, QLatin1Char('y')) + QStringLiteral(" & more.avi")
        << QStringLiteral("2. Tom && Jerry y") << QStringLiteral("y && more.avi");
}

void TestHistory::longCaptions()
{
    QFETCH(QString, stored);
    QFETCH(QString, start);
    QFETCH(QString, end);
    ProgramFixture f;
    f.writeConfig(notelist({QStringLiteral("/m/one.avi"), stored}).toUtf8());
    MainWindow *w = f.start();
    QAction *item = w->历史[1];
    const QString caption = item->text();
    // Shortened in its middle; the number and both ends of the name stay.
    QVERIFY2(caption.startsWith(start) && caption.endsWith(end), qPrintable(caption));
    // Exactly one U+2026 ellipsis marks the single cut in the middle.
    QCOMPARE(caption.count(QChar(0x2026)), 1);
    QVERIFY2(caption.size() < 100, qPrintable(caption));
    QCOMPARE(QKeySequence::mnemonic(caption), QKeySequence());
    // The whole address is at hand as the item's tooltip and status tip.
    QCOMPARE(item->toolTip(), stored);
    QCOMPARE(item->statusTip(), stored);
    auto *menu = w->findChild<QMenu *>(QStringLiteral("播放菜单"));
    QVERIFY(menu);
    QVERIFY(menu->toolTipsVisible());
    // The play menu, its shortcut column included, fits well on the screen.
    const int screenWidth = menu->screen()->availableGeometry().width();
    // The width hint includes the shortcut column. For example, on a 1920-pixel screen the limit
    // is 1280.
    QVERIFY2(menu->sizeHint().width() <= screenWidth * 2 / 3,
        qPrintable(QStringLiteral("%1 of %2").arg(menu->sizeHint().width()).arg(screenWidth)));
    // The captions that fit are as they were.
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. one.avi"));
}

void TestHistory::entryWithoutNameReplacesStaleCaption()
{
    ProgramFixture f;
    f.writeConfig(notelist({QStringLiteral("/m/old.avi")}).toUtf8());
    MainWindow *w = f.start();
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. old.avi"));
    // A closed port still gets recorded. Because the address ends in '/', its caption is the whole
    // address.
    const QString address = QStringLiteral("http://127.0.0.1:%1/live/").arg(TestHttpServer::closedPort());
    OpenMedia(address);
    QCOMPARE(entries(f).mid(0, 2), (QStringList{address, QStringLiteral("/m/old.avi")}));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. ") + address);
    QCOMPARE(w->历史[1]->text(), QStringLiteral("2. old.avi"));
}

void TestHistory::addressOfBothKindsIsRecordedTwice()
{
    // A local file whose path holds both ":\" and "://" passes both tests of
    // OpenMedia and is started, and recorded, twice.
    ProgramFixture f;
    MainWindow *w = f.start();
    // The folder name holds ":\"; the "//" added below makes "://" appear in the path, yet POSIX
    // reads "//" as "/", so the file exists.
    const QString folder = f.runDir() + QStringLiteral("/x:\\y:");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(MediaFixtures::writeWav(folder + QStringLiteral("/both.wav"), {}));
    const QString address = f.runDir() + QStringLiteral("/x:\\y://both.wav");
    QVERIFY(QFile::exists(address));
    OpenMedia(address);
    // One OpenMedia call gives two identical entries, and the third slot stays empty.
    QCOMPARE(entries(f).mid(0, 3), (QStringList{address, address, QString()}));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. both.wav"));
    QCOMPARE(w->历史[1]->text(), QStringLiteral("2. both.wav"));
}

void TestHistory::entryNumberOutOfRangeDoesNothing()
{
    ProgramFixture f;
    f.writeConfig(notelist({QStringLiteral("/m/one.avi")}).toUtf8());
    MainWindow *w = f.start();
    const QByteArray before = f.readConfig();
    // 0 and 6 lie just outside keys 1 to 5, and -1 is negative. Each must leave no modal open.
    for (int n : {0, 6, -1}) {
        PlayHistoryEntry(n);
        QVERIFY(!modalIsOpen());
    }
    QCOMPARE(w->播放器->URL(), QString());
    // Comparing the whole file as bytes shows that nothing was written, not even formatting.
    QCOMPARE(f.readConfig(), before);
}

void TestHistory::clearing()
{
    ProgramFixture f;
    // The Program section is included to show that clearing leaves it untouched.
    f.writeConfig("[Program]\nPlayerlist=1\n[Notelist]\n1=/m/a.avi\n2=/m/b.avi\n3=/m/c.avi\n");
    MainWindow *w = f.start();
    const QStringList before = menuCaptions(w);

    SeenMessage seen;
    auto answer = answerMessage(seen, w);
    ProgramFixture::choose(w->menuItem(QStringLiteral("清空历史记录")));
    QVERIFY(answer->answered());
    QCOMPARE(seen.text, QStringLiteral("恭喜,历史记录已清空！"));
    QCOMPARE(seen.title, QStringLiteral("Veko播放器："));
    QCOMPARE(seen.icon, QMessageBox::Information);
    // While the box is open the menu still shows the old entries.
    QCOMPARE(seen.menuMeanwhile, before);

    // Clearing keeps all five keys in ascending order with empty values, unlike the 5-to-1 order
    // of a new file.
    QCOMPARE(notelistKeys(f), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(entries(f), QStringList(5));
    QCOMPARE(
        ReadIniValue(f.configPath(), QStringLiteral("Program"), QStringLiteral("Playerlist")), QStringLiteral("1"));
    QCOMPARE(menuCaptions(w),
        (QStringList{QStringLiteral("... ..."), QStringLiteral("<hidden>"), QStringLiteral("<hidden>"),
            QStringLiteral("<hidden>"), QStringLiteral("<hidden>")}));
    QVERIFY(!w->menuItem(QStringLiteral("清空历史记录"))->isEnabled());
}

void TestHistory::clearingReadOnlyFile()
{
    ProgramFixture f;
    const QByteArray config("[Notelist]\n1=/m/a.avi\n2=/m/b.avi\n");
    f.writeConfig(config);
    MainWindow *w = f.start();
    const QStringList before = menuCaptions(w);

    SeenMessage seen;
    {
        // The inner scope makes the blocker's destructor restore the modes before the file is
        // checked below.
        WriteBlocker blocker(f.runDir(), w);
        // Releasing inside the callback makes the folder writable again while the warning box is
        // still open.
        auto answer = answerMessage(seen, w, [&] { blocker.release(); });
        ProgramFixture::choose(w->menuItem(QStringLiteral("清空历史记录")));
        QVERIFY(answer->answered());
    }
    QCOMPARE(seen.text, QStringLiteral("对不起，历史记录未能清空！请检查Config.ini是否可以写入！"));
    QCOMPARE(seen.title, QStringLiteral("Veko播放器："));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    // The file is as it was, and the menu still shows what it holds.
    QCOMPARE(f.readConfig(), config);
    QCOMPARE(menuCaptions(w), before);
    QCOMPARE(menuCaptions(w).mid(0, 2), (QStringList{QStringLiteral("1. a.avi"), QStringLiteral("2. b.avi")}));
    // The clear item stays enabled, so the command can be retried, as it is below.
    QVERIFY(w->menuItem(QStringLiteral("清空历史记录"))->isEnabled());

    // Writable again, the same command clears it.
    auto answer = answerMessage(seen, w);
    ProgramFixture::choose(w->menuItem(QStringLiteral("清空历史记录")));
    QVERIFY(answer->answered());
    QCOMPARE(seen.text, QStringLiteral("恭喜,历史记录已清空！"));
    QCOMPARE(entries(f), QStringList(5));
}

namespace {

// main checks this flag as argv[1] to run the child part instead of the tests.
const char *const RecordChild = "--record-history";

// The child's part of twoWindowsRecordingAtOnceKeepBothEntries: another
// window's recording of one medium on FILE.
int runRecordChild(const QString &file, const QString &address)
{
    // The child never builds a QApplication. It only points the settings path at the given file
    // and records one entry.
    State.SettingsPath = file;
    RecordHistory(address);
    return 0;
}

// Returns nullopt when stat fails, for example while the lock file does not exist.
std::optional<struct timespec> accessTime(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_atim;
}

} // namespace

// Two windows on one Config.ini record media at the same moment: the five
// entries are read and rewritten in one step, so neither loses its entry.
// This window holds the settings file while the other one starts recording;
// once the other waits for the file, this one records its own medium and
// lets go. The other's entry then goes on top of this one's.
void TestHistory::twoWindowsRecordingAtOnceKeepBothEntries()
{
    ProgramFixture fixture;
    fixture.writeConfig("[Notelist]\n1=/start.wav\n");
    fixture.start();
    const QString lockFile = fixture.configPath() + QStringLiteral(".veko-lock");
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    {
        // The settings transaction is held for the whole block. The lock file's access time is
        // read while it is held, as the baseline.
        const SettingsTransaction hold;
        const std::optional<struct timespec> taken = accessTime(lockFile);
        QVERIFY(taken);
        // The child is this same test binary, started with the record flag, the config path and
        // its address.
        other.start(QCoreApplication::applicationFilePath(), {RecordChild, fixture.configPath(), "/other.wav"});
        QVERIFY(other.waitForStarted());
        // A waiting writer marks the lock file (its access time).
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Any change in either seconds or nanoseconds counts as a mark, and the
                         // wait lasts up to ten seconds.
                         const std::optional<struct timespec> now = accessTime(lockFile);
                         return now && (now->tv_sec != taken->tv_sec || now->tv_nsec != taken->tv_nsec);
                     },
                     10000),
            "the other window never waited for the settings file");
        // Recorded while the transaction is still held, so this entry is written before the
        // child's entry.
        RecordHistory(QStringLiteral("/this.wav"));
        // The child is still running, which shows it was waiting for the held file.
        QCOMPARE(other.state(), QProcess::Running);
    }
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
    // Traced: "/start.wav" was key 1; "/this.wav" pushes it to key 2; the child's "/other.wav"
    // then goes on top.
    QCOMPARE(ReadIniValues(fixture.configPath(), QStringLiteral("Notelist"), {"1", "2", "3", "4", "5"}),
        (QStringList{"/other.wav", "/this.wav", "/start.wav", "", ""}));
}

int main(int argc, char **argv)
{
    // The child check comes before QApplication is built. The path is decoded as local 8-bit and
    // the address as UTF-8.
    if (argc == 4 && std::strcmp(argv[1], RecordChild) == 0)
        return runRecordChild(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
    QApplication app(argc, argv);
    // Fixes the font DPI at 96, so the menu widths checked in longCaptions do not depend on the
    // display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHistory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_history.moc"
