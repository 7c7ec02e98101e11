// Resuming media where it was left: the real window and engine on a 90 s
// clip FFmpeg writes, a served copy on 127.0.0.1, the real program killed in
// the middle of playing, and the store of positions itself.

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <unistd.h>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "TestHttpServer.h"
#include "library/History.h"
#include "library/MediaKey.h"
#include "library/ResumeStore.h"
#include "platform/DataPaths.h"
#include "platform/Sqlite.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/player/MediaPlayer.h"
#include "platform/player/MpvCore.h"
#include "platform/player/MpvLibrary.h"
#include "playback/OpenMedia.h"
#include "playback/Resume.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kOpenWait = 20000;

// What the program asked the engine for: loads with their per-file
// options, and the messages shown in the picture.
struct EngineLog {
    QStringList loadOptions; // "options" of each loadfile with named arguments
    QStringList osdTexts;
};
EngineLog engineLog;
decltype(MpvApi::command_async) realCommandAsync = nullptr;
decltype(MpvApi::command_node_async) realCommandNodeAsync = nullptr;

int watchCommandAsync(mpv_handle *ctx, uint64_t reply, const char **args)
{
    if (args && args[0] && qstrcmp(args[0], "show-text") == 0 && args[1])
        engineLog.osdTexts.append(QString::fromUtf8(args[1]));
    return realCommandAsync(ctx, reply, args);
}

int watchCommandNodeAsync(mpv_handle *ctx, uint64_t reply, mpv_node *args)
{
    const QVariantMap named = MpvCore::nodeToVariant(args).toMap();
    if (named.value(QStringLiteral("name")) == QLatin1String("loadfile"))
        engineLog.loadOptions.append(named.value(QStringLiteral("options")).toString());
    return realCommandNodeAsync(ctx, reply, args);
}

// Messages of the resume log category.
QStringList resumeLog;
QtMessageHandler previousHandler = nullptr;

void collectMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "veko.resume") == 0)
        resumeLog.append(text);
    previousHandler(type, context, text);
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// 90 s of a small test picture with a tone; a key frame every second.
bool writeClip(const QString &path, const QString &format)
{
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=160x120:rate=10"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=8000"), QStringLiteral("-t"),
        QStringLiteral("90"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("10"), QStringLiteral("-c:a"),
        QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("24k"), QStringLiteral("-f"), format, path});
}

double position()
{
    return State.PlayerControls ? State.PlayerControls->currentPosition() : -1;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestResume : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closedWindowResumesAtPosition();
    void resumeUsesTheEngineStartOption();
    void playAfterStopStartsAtZero();
    void restartFromBeginning();
    void nearTheEndStartsFromZeroAndForgets();
    void firstSecondsAreNotKept();
    void renamedFileKeepsPosition();
    void servedFileResumes();
    void liveStreamIsNotKept();
    void clearHistoryClearsPositions();
    void toggleOffWritesNothing();
    void unusableStore_data();
    void unusableStore();
    void storeLimitsItself();
    void storePrunesGoneFiles();
    void fileKeyFollowsContent();
    void stateFolderOfAnInstalledProgram();
    void killedProgramResumes();
    void keepingWakesOnlyWhilePlaying();

private:
    MainWindow *startWindow();
    // Opens the media as the open dialog does and waits until it plays.
    bool openAndPlay(const QString &address);
    bool seekTo(double seconds);
    std::optional<ResumeEntry> storedEntry(const QString &address);
    QString storePath() const { return QDir(m_fixture->runDir()).filePath(ResumeStore::fileName()); }

    QTemporaryDir m_media;
    QString m_clip;
    QString m_liveClip;
    std::unique_ptr<ProgramFixture> m_fixture;
};

void TestResume::initTestCase()
{
    m_clip = m_media.filePath(QStringLiteral("film.mp4"));
    m_liveClip = m_media.filePath(QStringLiteral("live.ts"));
    QVERIFY(writeClip(m_clip, QStringLiteral("mp4")));
    QVERIFY(writeClip(m_liveClip, QStringLiteral("mpegts")));
    MpvApi *api = MpvForTests();
    QVERIFY(api);
    realCommandAsync = api->command_async;
    realCommandNodeAsync = api->command_node_async;
    api->command_async = watchCommandAsync;
    api->command_node_async = watchCommandNodeAsync;
    previousHandler = qInstallMessageHandler(collectMessages);
}

void TestResume::init()
{
    engineLog = {};
    resumeLog.clear();
    m_fixture = std::make_unique<ProgramFixture>();
}

void TestResume::cleanup()
{
    m_fixture.reset();
    CloseResumeStore();
}

MainWindow *TestResume::startWindow()
{
    MainWindow *w = m_fixture->start();
    w->show();
    return w;
}

bool TestResume::openAndPlay(const QString &address)
{
    OpenMedia(address);
    return QTest::qWaitFor([] { return Main && Main->播放器->playState() == wmppsPlaying; }, kOpenWait);
}

bool TestResume::seekTo(double seconds)
{
    State.PlayerControls->setCurrentPosition(seconds);
    return QTest::qWaitFor([&] { return std::abs(position() - seconds) < 2; }, kOpenWait);
}

std::optional<ResumeEntry> TestResume::storedEntry(const QString &address)
{
    ResumeStore store;
    if (!QFile::exists(storePath()) || !store.open(m_fixture->runDir()))
        return std::nullopt;
    return store.find(MediaKey(address));
}

void TestResume::closedWindowResumesAtPosition()
{
    startWindow();
    QVERIFY(!QFile::exists(storePath())); // nothing is made at start-up
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(QFile::exists(storePath())); // made at the first media
    QVERIFY(seekTo(40));
    // The window's close keeps the position.
    m_fixture->stop();
    const std::optional<ResumeEntry> kept = storedEntry(m_clip);
    QVERIFY(kept);
    QVERIFY2(kept->position >= 40 && kept->position < 44, qPrintable(QString::number(kept->position)));
    QCOMPARE(kept->path, m_clip);
    QVERIFY(std::abs(kept->duration - 90) < 1);
    QVERIFY(engineLog.osdTexts.isEmpty());

    // A new window opening the same film starts where the last one closed.
    CloseResumeStore();
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    const double resumedAt = position();
    QVERIFY2(resumedAt >= kept->position - 1 && resumedAt < kept->position + 4, qPrintable(QString::number(resumedAt)));
    // The slider shows it too once the clock has run.
    QTRY_VERIFY_WITH_TIMEOUT(Main->进度滑块条->value() > 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(engineLog.osdTexts, QStringList{ResumeNotice(kept->position)}, 5000);
    QVERIFY(engineLog.osdTexts.constFirst().startsWith(QStringLiteral("从 00:4")));
    QVERIFY(engineLog.osdTexts.constFirst().endsWith(QStringLiteral(" 继续播放")));
    // The status line keeps its own texts.
    QVERIFY(!Main->标签_状态->text().contains(QStringLiteral("继续播放")));
}

void TestResume::resumeUsesTheEngineStartOption()
{
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(50));
    ClickStop();
    QVERIFY(engineLog.loadOptions.isEmpty()); // the first open starts at 0
    QCOMPARE(position(), 0.0);

    // The media is opened at the position: the first position the engine
    // reports is already there, never the beginning.
    QList<double> seen;
    QObject watching;
    QObject::connect(Main->播放器, &MediaPlayer::StatusChange, &watching, [&] { seen.append(position()); });
    OpenMedia(m_clip);
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsPlaying, kOpenWait);
    QCOMPARE(engineLog.loadOptions.size(), 1);
    QVERIFY2(engineLog.loadOptions.constFirst().startsWith(QStringLiteral("start=5")),
        qPrintable(engineLog.loadOptions.constFirst()));
    QVERIFY(position() >= 49);
    for (double p : std::as_const(seen))
        QVERIFY2(p == 0 || p >= 49, qPrintable(QString::number(p)));
}

void TestResume::playAfterStopStartsAtZero()
{
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickStop();
    QVERIFY(storedEntry(m_clip));
    // 播放 after 停止 plays from the beginning, also for media that was
    // resumed when it was opened.
    ClickPlay();
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsPlaying, kOpenWait);
    QVERIFY2(position() < 5, qPrintable(QString::number(position())));

    OpenMedia(m_clip);
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsPlaying, kOpenWait);
    QVERIFY(position() < 5); // the play from 0 was kept: a position under 10 s forgets it
    QVERIFY(!storedEntry(m_clip));
}

void TestResume::restartFromBeginning()
{
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickPause();
    QVERIFY(storedEntry(m_clip)); // kept at the pause
    ClickStop();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(position() >= 39);

    RestartFromBeginning();
    QTRY_VERIFY_WITH_TIMEOUT(position() < 5, kOpenWait);
    QCOMPARE(Main->播放器->playState(), wmppsPlaying);
    QVERIFY(!storedEntry(m_clip));

    // From a stopped player as well.
    QVERIFY(seekTo(30));
    ClickStop();
    RestartFromBeginning();
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsPlaying, kOpenWait);
    QVERIFY(position() < 5);
    QVERIFY(!storedEntry(m_clip));
}

void TestResume::nearTheEndStartsFromZeroAndForgets()
{
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(60));
    ClickPause();
    QVERIFY(storedEntry(m_clip));
    ClickPlay();
    // The last 5 %: kept as nothing, and the end forgets it for good.
    QVERIFY(seekTo(87.5));
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsStopped, kOpenWait);
    QVERIFY(!storedEntry(m_clip));
    QVERIFY(openAndPlay(m_clip));
    QVERIFY2(position() < 5, qPrintable(QString::number(position())));
    QVERIFY(engineLog.osdTexts.isEmpty());

    // Stopped in the last 5 % without reaching the end: the same.
    QVERIFY(seekTo(60));
    ClickPause();
    QVERIFY(storedEntry(m_clip));
    ClickPlay();
    QVERIFY(seekTo(87));
    ClickStop();
    QVERIFY(!storedEntry(m_clip));
}

void TestResume::firstSecondsAreNotKept()
{
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickPause();
    QVERIFY(storedEntry(m_clip));
    ClickPlay();
    // Back to the first seconds: the next open starts at the beginning.
    QVERIFY(seekTo(5));
    ClickStop();
    QVERIFY(!storedEntry(m_clip));

    // Short media is never kept.
    const QString shortClip = m_media.filePath(QStringLiteral("short.wav"));
    QVERIFY(MediaFixtures::writeWav(shortClip, {.seconds = 50}));
    QVERIFY(openAndPlay(shortClip));
    QVERIFY(seekTo(30));
    ClickStop();
    QVERIFY(!storedEntry(shortClip));
}

void TestResume::renamedFileKeepsPosition()
{
    const QString copy = m_media.filePath(QStringLiteral("copy.mp4"));
    const QString moved = m_media.filePath(QStringLiteral("moved/新名字.mp4"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_clip, copy));
    startWindow();
    QVERIFY(openAndPlay(copy));
    QVERIFY(seekTo(45));
    ClickStop();
    QVERIFY(QDir().mkpath(QFileInfo(moved).path()));
    QVERIFY(QFile::rename(copy, moved));

    QVERIFY(openAndPlay(moved));
    QVERIFY2(position() >= 44 && position() < 49, qPrintable(QString::number(position())));
    ClickStop();
    const std::optional<ResumeEntry> kept = storedEntry(moved);
    QVERIFY(kept);
    QCOMPARE(kept->path, moved); // the path it was last seen under
}

void TestResume::servedFileResumes()
{
    TestHttpServer server;
    QVERIFY(server.start());
    server.serve(QStringLiteral("film.mp4"), readAll(m_clip), "video/mp4");
    const QString url = server.url(QStringLiteral("film.mp4"));
    startWindow();
    QVERIFY(openAndPlay(url));
    QVERIFY(seekTo(40));
    ClickStop();
    const std::optional<ResumeEntry> kept = storedEntry(url);
    QVERIFY(kept);
    QCOMPARE(kept->path, url);

    QVERIFY(openAndPlay(url));
    QVERIFY2(position() >= 39 && position() < 45, qPrintable(QString::number(position())));
    QTRY_COMPARE_WITH_TIMEOUT(engineLog.osdTexts.size(), 1, 5000);
}

void TestResume::liveStreamIsNotKept()
{
    // A stream without length that cannot be seeked: the bytes of an
    // MPEG-TS, no Content-Length, no ranges.
    TestHttpServer server;
    QVERIFY(server.start());
    server.serveRaw(QStringLiteral("live"),
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nAccept-Ranges: none\r\nConnection: close\r\n\r\n"
            + readAll(m_liveClip));
    const QString url = server.url(QStringLiteral("live"));
    startWindow();
    QElapsedTimer opening;
    opening.start();
    QVERIFY(openAndPlay(url));
    QVERIFY2(opening.elapsed() < 10000, qPrintable(QString::number(opening.elapsed())));
    QVERIFY(!Main->播放器->isSeekable() || Main->播放器->mediaDuration() < 0);
    // Past the first seconds that are never kept, with a keeping pass.
    QTRY_VERIFY_WITH_TIMEOUT(position() > 11, 30000);
    ClickPause();
    ClickStop();
    QVERIFY(!storedEntry(url));
    QVERIFY(engineLog.loadOptions.isEmpty());
}

void TestResume::clearHistoryClearsPositions()
{
    MainWindow *w = startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickStop();
    QVERIFY(storedEntry(m_clip));
    CloseResumeStore(); // a later run that has opened no media yet

    QString message;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *modal) {
        message = static_cast<QMessageBox *>(modal)->text();
        static_cast<QMessageBox *>(modal)->accept();
    });
    ProgramFixture::choose(w->menuItem(QStringLiteral("清空历史记录")));
    QTRY_VERIFY(answer.answered());
    QCOMPARE(message, QStringLiteral("恭喜,历史记录已清空！"));
    QVERIFY(!storedEntry(m_clip));
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(position() < 5);
}

void TestResume::toggleOffWritesNothing()
{
    startWindow();
    QVERIFY(ResumeEnabled());
    QVERIFY(!m_fixture->readConfig().contains("Resume"));
    ToggleResume();
    QVERIFY(!ResumeEnabled());
    QVERIFY(m_fixture->readConfig().contains("Resume=0"));
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickPause();
    ClickStop();
    QVERIFY(!QFile::exists(storePath())); // not even opened
    m_fixture->stop();
    QVERIFY(!QFile::exists(storePath()));

    // On again: kept from then on.
    startWindow();
    ToggleResume();
    QVERIFY(ResumeEnabled());
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickStop();
    QVERIFY(storedEntry(m_clip));

    // Off: a kept position is not used either.
    ToggleResume();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(position() < 5);
    QVERIFY(engineLog.osdTexts.isEmpty());
    // The menu items the context menus take.
    QMenu menu;
    FillResumeMenuItems(&menu);
    QCOMPARE(menu.actions().size(), 2);
    QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("从头播放"));
    QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("记忆播放位置"));
    QVERIFY(menu.actions().at(1)->isCheckable());
    QVERIFY(!menu.actions().at(1)->isChecked());
    menu.actions().at(1)->trigger();
    QVERIFY(ResumeEnabled());
}

void TestResume::unusableStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage file") << QStringLiteral("garbage");
    QTest::newRow("another program's database") << QStringLiteral("foreign");
    QTest::newRow("damaged database") << QStringLiteral("damaged");
    QTest::newRow("folder in its place") << QStringLiteral("folder");
    QTest::newRow("read-only folder") << QStringLiteral("readonly");
}

void TestResume::unusableStore()
{
    QFETCH(QString, kind);
    const QString path = storePath();
    QByteArray before;
    if (kind == QLatin1String("garbage")) {
        before = QByteArray(8192, 'x');
        QVERIFY(MediaFixtures::writeBytes(path, before));
    } else if (kind == QLatin1String("foreign")) {
        SqliteDatabase db;
        QVERIFY(db.open(path));
        QVERIFY(db.exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine');"));
        db.close();
        before = readAll(path);
    } else if (kind == QLatin1String("damaged")) {
        {
            ResumeStore store;
            QVERIFY(store.open(m_fixture->runDir()));
            for (int i = 0; i < 200; ++i)
                QVERIFY(store.save(QStringLiteral("url:http://example.org/%1").arg(i), QStringLiteral("x"), 20, 100));
        }
        // The pages after the first (the header stays, so it is still ours).
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 3 * 4096);
        QVERIFY(file.seek(4096));
        file.write(QByteArray(2 * 4096, 'x'));
        file.close();
        before = readAll(path);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QVERIFY(QFile::setPermissions(m_fixture->runDir(), QFile::ReadOwner | QFile::ExeOwner));
    }

    startWindow();
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(seekTo(40));
    ClickStop();
    QVERIFY(openAndPlay(m_clip)); // plays on, from the beginning
    QVERIFY(position() < 5);
    ClickStop();
    if (kind == QLatin1String("readonly"))
        QFile::setPermissions(m_fixture->runDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Said once, with the reason.
    QCOMPARE(resumeLog.size(), 1);
    QVERIFY(resumeLog.constFirst().contains(ResumeStore::fileName())
        || resumeLog.constFirst().contains(m_fixture->runDir()));
    // Someone else's file is left as it was.
    if (!before.isEmpty())
        QCOMPARE(readAll(path), before);
}

void TestResume::storeLimitsItself()
{
    QTemporaryDir folder;
    {
        ResumeStore store;
        QVERIFY(store.open(folder.path()));
        const qint64 start = QDateTime::currentSecsSinceEpoch() - 20000;
        for (int i = 0; i < 10000; ++i) {
            QVERIFY(store.save(
                QStringLiteral("url:http://example.org/%1").arg(i), QStringLiteral("x"), 20, 100, start + i));
        }
        QVERIFY(store.count() <= ResumeStore::kMaxEntries + 50);
    }
    ResumeStore store;
    QVERIFY(store.open(folder.path()));
    QCOMPARE(store.count(), ResumeStore::kMaxEntries);
    QVERIFY(store.find(QStringLiteral("url:http://example.org/9999"))); // the newest stay
    QVERIFY(store.find(QStringLiteral("url:http://example.org/7000")));
    QVERIFY(!store.find(QStringLiteral("url:http://example.org/6999"))); // the oldest go
    QVERIFY(!store.find(QStringLiteral("url:http://example.org/0")));
}

void TestResume::storePrunesGoneFiles()
{
    const QString there = m_media.filePath(QStringLiteral("there.mp4"));
    QVERIFY(MediaFixtures::writeBytes(there, "some bytes"));
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 60LL * 24 * 3600;
    {
        ResumeStore store;
        QVERIFY(store.open(m_fixture->runDir()));
        QVERIFY(store.save(
            QStringLiteral("file:1:gone-long-ago"), m_media.filePath(QStringLiteral("gone.mp4")), 30, 90, old));
        QVERIFY(
            store.save(QStringLiteral("file:1:gone-lately"), m_media.filePath(QStringLiteral("lately.mp4")), 30, 90));
        QVERIFY(store.save(QStringLiteral("file:1:still-there"), there, 30, 90, old));
        QVERIFY(store.save(
            QStringLiteral("url:http://example.org/a"), QStringLiteral("http://example.org/a"), 30, 90, old));
    }
    // The first media opened opens the store, which then looks for the
    // files in the background.
    startWindow();
    QVERIFY(openAndPlay(m_clip));
    ResumeStore *store = OpenedResumeStore();
    QVERIFY(store);
    QTRY_VERIFY_WITH_TIMEOUT(!store->find(QStringLiteral("file:1:gone-long-ago")), 5000);
    QVERIFY(store->find(QStringLiteral("file:1:gone-lately"))); // may be a file renamed lately
    QVERIFY(store->find(QStringLiteral("file:1:still-there")));
    QVERIFY(store->find(QStringLiteral("url:http://example.org/a")));
}

void TestResume::fileKeyFollowsContent()
{
    QTemporaryDir dir;
    QByteArray big(1024 * 1024, 'a');
    const QString a = dir.filePath(QStringLiteral("a.bin"));
    const QString b = dir.filePath(QStringLiteral("b.bin"));
    QVERIFY(MediaFixtures::writeBytes(a, big));
    QVERIFY(MediaFixtures::writeBytes(b, big));
    QCOMPARE(LocalFileKey(a), LocalFileKey(b));
    QCOMPARE(MediaKey(QUrl::fromLocalFile(a).toString()), LocalFileKey(a));
    big[big.size() - 10] = 'b'; // a different end
    QVERIFY(MediaFixtures::writeBytes(b, big));
    QVERIFY(LocalFileKey(a) != LocalFileKey(b));
    big[big.size() - 10] = 'a';
    big.append('a'); // another size
    QVERIFY(MediaFixtures::writeBytes(b, big));
    QVERIFY(LocalFileKey(a) != LocalFileKey(b));
    QVERIFY(LocalFileKey(dir.filePath(QStringLiteral("missing"))).isEmpty());
    QVERIFY(LocalFileKey(dir.path()).isEmpty());
    QCOMPARE(MediaKey(QStringLiteral("http://example.org/a.mp4")), QStringLiteral("url:http://example.org/a.mp4"));
}

void TestResume::stateFolderOfAnInstalledProgram()
{
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/veko/skin"))));
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    QCOMPARE(
        DecideDataPaths(prefix.filePath(QStringLiteral("bin"))).StateFolder, QStringLiteral("/somewhere/state/veko"));
    qputenv("XDG_STATE_HOME", "relative/state"); // not absolute: ignored
    QCOMPARE(DecideDataPaths(prefix.filePath(QStringLiteral("bin"))).StateFolder,
        QDir::homePath() + QStringLiteral("/.local/state/veko"));
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(DecideDataPaths(prefix.filePath(QStringLiteral("bin"))).StateFolder,
        QDir::homePath() + QStringLiteral("/.local/state/veko"));
    if (!saved.isEmpty())
        qputenv("XDG_STATE_HOME", saved);
    // A program in a folder of its own keeps it beside Config.ini.
    QTemporaryDir portable;
    QVERIFY(QDir().mkpath(portable.filePath(QStringLiteral("skin"))));
    QCOMPARE(DecideDataPaths(portable.path()).StateFolder, QDir::cleanPath(portable.path()));
    QCOMPARE(StateFolder(), m_fixture->runDir());
}

void TestResume::killedProgramResumes()
{
    // The real program in a folder of its own, killed while it plays.
    QTemporaryDir program;
    const QString executable = program.filePath(QStringLiteral("veko"));
    QVERIFY(QFile::copy(QStringLiteral(VEKO_EXECUTABLE), executable));
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("skin"))));
    // The players' runtime folder, where their hand-over sockets lie.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString store = program.filePath(ResumeStore::fileName());
    auto readKept = [&]() -> double {
        ResumeStore s;
        if (!QFile::exists(store) || !s.open(program.path()))
            return -1;
        const std::optional<ResumeEntry> e = s.find(MediaKey(m_clip));
        return e ? e->position : -1;
    };
    auto run = [&](QProcess &p, const QStringList &arguments) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_media.path());
        p.start(executable, arguments);
    };

    // Started without media: no database, no SQLite library in the process.
    {
        QProcess plain;
        run(plain, {});
        QVERIFY(plain.waitForStarted());
        // Its hand-over socket is made once the window is up.
        const QString socket
            = SingleInstance::socketPath(QFileInfo(program.path()).canonicalFilePath() + QStringLiteral("/Config.ini"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
        QCOMPARE(plain.state(), QProcess::Running);
        const QByteArray maps = readAll(QStringLiteral("/proc/%1/maps").arg(plain.processId()));
        QVERIFY(!maps.isEmpty());
        QVERIFY(!maps.contains("libsqlite3"));
        QVERIFY(!maps.contains("libQt6Sql"));
        QVERIFY(!QFile::exists(store));
        plain.kill();
        QVERIFY(plain.waitForFinished(5000));
    }

    QProcess first;
    run(first, {m_clip});
    QVERIFY(first.waitForStarted());
    // Kept every few seconds once past the first 10.
    QTRY_VERIFY_WITH_TIMEOUT(readKept() >= 10, 40000);
    const double early = readKept();
    QTRY_VERIFY_WITH_TIMEOUT(readKept() > early, 15000);
    QTest::qWait(3000);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(5000));
    const double kept = readKept();
    QVERIFY2(kept > early, qPrintable(QString::number(kept)));

    // Started again with the same film: it goes on from there, so the first
    // position it keeps lies a few seconds past the one kept before (from 0
    // its first pass would drop the entry instead).
    QProcess second;
    run(second, {m_clip});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(readKept() != kept, 30000);
    const double again = readKept();
    QVERIFY2(again > kept && again < kept + 10, qPrintable(QString::number(again)));
    second.kill();
    QVERIFY(second.waitForFinished(5000));
}

// The position is kept every few seconds while media plays; paused,
// stopped or before any media, no timer wakes the program for it.
void TestResume::keepingWakesOnlyWhilePlaying()
{
    startWindow();
    QVERIFY(!ResumeKeepingScheduled());
    QVERIFY(openAndPlay(m_clip));
    QVERIFY(ResumeKeepingScheduled());
    ClickPause();
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsPaused, kOpenWait);
    QVERIFY(!ResumeKeepingScheduled());
    ClickPlay();
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsPlaying, kOpenWait);
    QVERIFY(ResumeKeepingScheduled());
    // Still kept while it plays: past the first seconds, the store has it.
    QVERIFY(seekTo(30));
    QTRY_VERIFY_WITH_TIMEOUT(storedEntry(m_clip).has_value(), 10000);
    ClickStop();
    QTRY_COMPARE_WITH_TIMEOUT(Main->播放器->playState(), wmppsStopped, kOpenWait);
    QVERIFY(!ResumeKeepingScheduled());
}

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
