// Items given from outside the window (command line, a later start, the
// desktop): a file:// URL turned into its local path, the first item opened
// as the open dialog's choice or a typed network address is, every item
// appended to the playlist as a dropped file.
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "app/HandOver.h"
#include "platform/RollupPanel.h"
#include "playback/GivenItems.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "ui/MainWindow.h"

namespace {

// Milliseconds each case allows the player to report playing after its open.
constexpr int kOpenTimeout = 15000;

// Writes a 20-second WAV at path and returns that path, or an empty string when writing failed,
// which the callers check with isEmpty.
QString writeClip(const QString &path)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = 20;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// Reads entry n of the Notelist section; after one open, entry 1 holds the item opened and entry 2
// is expected to read as an empty string.
QString history(int n)
{
    return ReadSetting(QStringLiteral("Notelist"), QString::number(n));
}

// Column 0 of each top-level row of the playlist, in row order, so a case can compare the whole
// list at once.
QStringList rows(MainWindow *w)
{
    QStringList addresses;
    for (int i = 0; i < w->超级列表框1->topLevelItemCount(); ++i)
        addresses << w->超级列表框1->topLevelItem(i)->text(0);
    return addresses;
}

} // namespace

class TestGivenItems : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void localPathOfItem_data();
    void localPathOfItem();
    void firstIsOpenedAllAreListed_data();
    void firstIsOpenedAllAreListed();
    void missingFileIsReportedAndListed();
    void networkAddressIsOpenedAsTyped();
    void nameThatIsNotUtf8Plays();
    void laterStartHandsItsItemsToTheWindow();

private:
    // Made in init and deleted in cleanup, so each case gets a fresh, empty media folder that is
    // also its current folder.
    QTemporaryDir *m_media = nullptr;
    // The current folder before the case, restored in cleanup before the media folder is removed.
    QString m_previousDir;
};

void TestGivenItems::init()
{
    m_media = new QTemporaryDir;
    m_previousDir = QDir::currentPath();
    // Relative items such as "sub/../clip.wav", and the later start's "clip.wav", resolve against
    // this folder.
    QDir::setCurrent(m_media->path());
}

void TestGivenItems::cleanup()
{
    // Restored first, so the process no longer stands in the folder removed on the next lines.
    QDir::setCurrent(m_previousDir);
    MediaFixtures::removeContentsByBytes(m_media->path());
    delete m_media;
    m_media = nullptr;
}

void TestGivenItems::localPathOfItem_data()
{
    // "{cwd}" in an expected path is replaced with the current folder when the case runs.
    QTest::addColumn<QString>("item"); // {cwd}: the current folder
    QTest::addColumn<QString>("path");
    QTest::newRow("absolute path") << "/films/a b.avi"
                                   << "/films/a b.avi";
    // With the current folder /tmp/x this gives /tmp/x/clip.wav: "sub/.." is resolved, and it is
    // resolved even though "sub" does not exist in the fresh folder.
    QTest::newRow("relative path") << "sub/../clip.wav"
                                   << "{cwd}/clip.wav";
    QTest::newRow("file URL") << "file:///films/a%20b.avi"
                              << "/films/a b.avi";
    QTest::newRow("file URL, Chinese, encoded") << "file:///%E8%A7%86%E9%A2%91/%E7%89%87.mp4"
                                                << "/视频/片.mp4";
    QTest::newRow("file URL, Chinese, plain") << "file:///视频/片.mp4"
                                              << "/视频/片.mp4";
    // %25 decodes to % and %23 to #, so both characters stay literal in the path "/a/100%#.wav".
    QTest::newRow("file URL, percent and hash") << "file:///a/100%25%23.wav"
                                                << "/a/100%#.wav";
    QTest::newRow("file URL, localhost") << "file://localhost/a.wav"
                                         << "/a.wav";
    QTest::newRow("file URL, other case") << "FILE:///a.wav"
                                          << "/a.wav";
    // A name that is not UTF-8 has no exact text; the URL stays as given.
    QTest::newRow("file URL, not UTF-8") << "file:///a/%B2%E2.wav"
                                         << "file:///a/%B2%E2.wav";
    // The rows from here on have an empty expected path: another host, a scheme other than file,
    // and an empty item give no local path.
    QTest::newRow("file URL of another host") << "file://server/a.wav"
                                              << "";
    QTest::newRow("http") << "http://127.0.0.1/a.wav"
                          << "";
    QTest::newRow("rtsp") << "rtsp://cam/live"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGivenItems::localPathOfItem()
{
    QFETCH(QString, item);
    QFETCH(QString, path);
    path.replace(QStringLiteral("{cwd}"), QDir::currentPath());
    QCOMPARE(LocalPathOfItem(item), path);
}

void TestGivenItems::firstIsOpenedAllAreListed_data()
{
    // An item that starts with "url:" is given as the encoded file URL of that file; any other
    // item is given as a plain absolute path.
    QTest::addColumn<QStringList>("items"); // names in the media folder; "url:" as a file URL
    QTest::addColumn<QStringList>("files"); // files to write there
    QTest::newRow("one file") << QStringList{"clip.wav"} << QStringList{"clip.wav"};
    // The items are given in the order b, a; the rows keep that order, and b.wav is the item
    // opened.
    QTest::newRow("two files") << QStringList{"b.wav", "a.wav"} << QStringList{"a.wav", "b.wav"};
    QTest::newRow("file URL, Chinese name")
        << QStringList{"url:视频 片.wav", "a.wav"} << QStringList{"视频 片.wav", "a.wav"};
}

void TestGivenItems::firstIsOpenedAllAreListed()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, files);
    const QString media = m_media->path();
    for (const QString &f : files)
        QVERIFY(!writeClip(media + u'/' + f).isEmpty());
    QStringList given, paths;
    for (const QString &i : items) {
        const bool asUrl = i.startsWith(QStringLiteral("url:"));
        const QString path = media + u'/' + (asUrl ? i.mid(4) : i);
        // toEncoded percent-encodes the Chinese characters and the space, which the check below
        // confirms.
        given << (asUrl ? QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) : path);
        paths << path;
    }
    if (given.constFirst().startsWith(QStringLiteral("file:")))
        QVERIFY(given.constFirst().contains(QStringLiteral("%E8%A7%86"))); // encoded

    ProgramFixture fixture;
    // Openlist starts as /before, so reading the media folder afterwards shows that the first
    // item's folder was stored.
    fixture.writeConfig("[Program]\r\nOpenlist=/before\r\n");
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    // Both sliders are moved away from 10, so the checks after the open show that opening set each
    // of them back to 10.
    w->滑块条_音量->setValue(3);
    w->滑块条_声道->setValue(17);

    OpenGivenItems(given);

    // The rows hold the local paths, even where the items were given as file URLs.
    QCOMPARE(rows(w), paths);
    QCOMPARE(w->卷帘菜单->openGroup(), 1);
    QCOMPARE(w->播放器->URL(), paths.constFirst());
    // Only the first item enters the history; the second slot stays empty.
    QCOMPARE(history(1), paths.constFirst());
    QCOMPARE(history(2), QString());
    QCOMPARE(ReadSetting(QStringLiteral("Program"), QStringLiteral("Openlist")), media);
    QCOMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(w->滑块条_声道->value(), 10);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    ClickStop();
}

void TestGivenItems::missingFileIsReportedAndListed()
{
    const QString missing = m_media->filePath(QStringLiteral("gone.wav"));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QString text;
    // Answers the message box the open raises: it keeps the box's text and clicks OK, so the open
    // can go on.
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&text](QWidget *box) {
        text = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    OpenGivenItems({QString::fromLatin1(QUrl::fromLocalFile(missing).toEncoded())});
    QVERIFY(answer.answered());
    QCOMPARE(text, QStringLiteral("对不起，您要播放的媒体文件不存在！请重新打开或指定地址！"));
    // The missing file is neither opened nor added to the history, yet its local path is still
    // listed.
    QCOMPARE(w->播放器->URL(), QString());
    QCOMPARE(history(1), QString());
    QCOMPARE(rows(w), QStringList{missing});
}

void TestGivenItems::networkAddressIsOpenedAsTyped()
{
    TestHttpServer server;
    QVERIFY(server.start());
    // The local HTTP server serves a WAV; requestCount later proves the player fetched it over the
    // network.
    server.serve(QStringLiteral("tone.wav"), MediaFixtures::wav({}), "audio/wav");
    const QString url = server.url(QStringLiteral("tone.wav"));
    const QString local = writeClip(m_media->filePath(QStringLiteral("local.wav")));

    ProgramFixture fixture;
    fixture.writeConfig("[Program]\r\nOpenlist=/before\r\n");
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    // The address comes first and the local file second, so the address is the item opened.
    OpenGivenItems({url, local});
    QCOMPARE(rows(w), (QStringList{url, local}));
    QCOMPARE(w->播放器->URL(), url);
    QCOMPARE(history(1), url);
    // An address is no folder to remember.
    QCOMPARE(ReadSetting(QStringLiteral("Program"), QStringLiteral("Openlist")), QStringLiteral("/before"));
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    QVERIFY(server.requestCount(QStringLiteral("tone.wav")) > 0);
    ClickStop();
}

void TestGivenItems::nameThatIsNotUtf8Plays()
{
    // "测试" in GBK: bytes no UTF-8 text can name.
    const QByteArray folder = QFile::encodeName(m_media->path());
    // The file is written with open and write on the raw byte name, with no text conversion on the
    // way.
    const QByteArray name = folder + "/\xb2\xe2\xca\xd4.wav";
    const QByteArray wav = MediaFixtures::wav({});
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, wav.constData(), size_t(wav.size())), ssize_t(wav.size()));
    ::close(fd);
    // toPercentEncoding("/") keeps the slashes and percent-encodes every other byte that needs it,
    // so the URL is the kind that LocalPathOfItem returns unchanged.
    const QString url = QStringLiteral("file://") + QString::fromLatin1(name.toPercentEncoding("/"));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    OpenGivenItems({url});
    // With no local path text to use, both the player's address and the row keep the URL as given.
    QCOMPARE(w->播放器->URL(), url);
    QCOMPARE(rows(w), QStringList{url});
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    ClickStop();
}

void TestGivenItems::laterStartHandsItsItemsToTheWindow()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    QTemporaryDir runtime;
    // The window and the later process, which inherits this environment, share a fresh runtime
    // folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ProgramFixture fixture;
    // A copy of the program in the run directory shares its Config.ini.
    const QString program = fixture.runDir() + QStringLiteral("/veko");
    // VEKO_EXECUTABLE is a path defined at build time; the copy sits next to the fixture's
    // Config.ini.
    QVERIFY(QFile::copy(QStringLiteral(VEKO_EXECUTABLE), program));
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    // The window is minimized before the hand-over, so the checks below can see that a later start
    // restores it.
    AnswerLaterStarts();
    w->showMinimized();
    QTRY_VERIFY(w->windowState() & Qt::WindowMinimized);

    QProcess later;
    later.setWorkingDirectory(m_media->path());
    // The later process runs in the media folder, so its relative "clip.wav" names the clip
    // written above.
    later.start(program, {QStringLiteral("clip.wav")});
    // The window's loop must run to take them, so it is not blocked here.
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 10000);
    // The later start ends normally with exit code 0 once it has handed its items over.
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    QTRY_COMPARE(rows(w), QStringList{clip});
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    QVERIFY(w->isVisible());
    QCOMPARE(w->播放器->URL(), clip);
    QCOMPARE(history(1), clip);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    ClickStop();
    // Unset because the runtime folder is removed when this case ends, and no later case should
    // see it.
    qunsetenv("XDG_RUNTIME_DIR");
}

QTEST_MAIN(TestGivenItems)
#include "tst_givenitems.moc"
