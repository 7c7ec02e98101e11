// The command line of the real program, run as a process: files, file://
// URLs and addresses given to it, help, version and wrong options, and one
// player per Config.ini (a second start hands its items over; a socket left
// by a killed player does not stop a start). The program runs from a copy in
// a temporary folder of its own (a portable copy: Config.ini beside it).
#include <QDir>
#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <cstdio>

#include "MediaFixtures.h"
#include "TestHttpServer.h"
#include "platform/IniFile.h"
#include "platform/desktop/SingleInstance.h"

namespace {

constexpr int kWait = 20000;

QString writeClip(const QString &path)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = 30;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// The libraries mapped into the process.
QByteArray maps(const QProcess *process)
{
    QFile file(QStringLiteral("/proc/%1/maps").arg(process->processId()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process has the file open (the engine holds what it plays).
bool holds(const QProcess *process, const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(process->processId()));
    const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(),
        [&](const QString &fd) { return QFile::symLinkTarget(fds.filePath(fd)) == target; });
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printsAndExits_data();
    void printsAndExits();
    void itemsAreOpened_data();
    void itemsAreOpened();
    void networkAddress();
    void nameThatIsNotUtf8();
    void missingFileKeepsTheProgram();
    void secondStartHandsItsItemsOver();
    void secondStartWithoutItemsOpensAWindow();
    void socketOfAKilledPlayer();
    void handOverGivenUpPlaysOnce();
    void plainStartLoadsOnlyWhatItNeeds();

private:
    QProcess *prepare(const QProcessEnvironment &extra = {});
    QProcess *start(const QStringList &arguments, const QProcessEnvironment &extra = {});
    QString config() const { return m_program.filePath(QStringLiteral("Config.ini")); }
    QString history(int n) const { return ReadIniValue(config(), QStringLiteral("Notelist"), QString::number(n)); }
    bool waitForSocket() const;

    QTemporaryDir m_program; // the portable copy
    QString m_executable;
    QTemporaryDir *m_media = nullptr;
    QTemporaryDir *m_runtime = nullptr;
    QList<QProcess *> m_processes;
};

void TestCommandLine::initTestCase()
{
    m_executable = m_program.filePath(QStringLiteral("veko"));
    QVERIFY(QFile::copy(QStringLiteral(VEKO_EXECUTABLE), m_executable));
    QVERIFY(QDir().mkpath(m_program.filePath(QStringLiteral("skin"))));
}

void TestCommandLine::init()
{
    m_media = new QTemporaryDir;
    m_runtime = new QTemporaryDir;
    // The players' runtime folder, where their sockets lie.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    QFile::remove(config());
}

void TestCommandLine::cleanup()
{
    for (QProcess *p : std::as_const(m_processes)) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_processes.clear();
    MediaFixtures::removeContentsByBytes(m_media->path());
    delete m_media;
    delete m_runtime;
}

QProcess *TestCommandLine::start(const QStringList &arguments, const QProcessEnvironment &extra)
{
    QProcess *p = prepare(extra);
    p->start(m_executable, arguments);
    return p;
}

// A process in the media folder, with the test's runtime folder.
QProcess *TestCommandLine::prepare(const QProcessEnvironment &extra)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : extra.keys()) {
        if (extra.value(name).isEmpty())
            env.remove(name);
        else
            env.insert(name, extra.value(name));
    }
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(m_media->path());
    m_processes.append(p);
    return p;
}

bool TestCommandLine::waitForSocket() const
{
    // The key the program uses: its Config.ini by the canonical path.
    const QString key = QFileInfo(m_program.path()).canonicalFilePath() + QStringLiteral("/Config.ini");
    const QString socket = SingleInstance::socketPath(key);
    return QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, kWait);
}

void TestCommandLine::printsAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // expected in stdout
    QTest::addColumn<QString>("err"); // expected in stderr
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "文件或地址"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version"
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "版本 3.2.0"
                               << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "bogus";
    QTest::newRow("unknown option, usage") << QStringList{"--bogus", "a.wav"} << 2 << ""
                                           << "--help";
    QTest::newRow("value missing") << QStringList{"a.wav", "-platform"} << 2 << ""
                                   << "缺少";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << "用法"
                                << "";
    QTest::newRow("Qt's own option kept") << QStringList{"-platform", "offscreen", "--version"} << 0 << "版本 3.2.0"
                                          << "";
}

void TestCommandLine::printsAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // No window system is reached: without one, xcb would end the program.
    QProcessEnvironment noDisplay;
    noDisplay.insert(QStringLiteral("DISPLAY"), QString());
    noDisplay.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess *p = start(arguments, noDisplay);
    QVERIFY(p->waitForFinished(kWait));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), code);
    const QString stdOut = QString::fromUtf8(p->readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p->readAllStandardError());
    if (!out.isEmpty())
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    if (!err.isEmpty())
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    if (code == 2)
        QVERIFY(stdOut.isEmpty());
    QVERIFY(!QFile::exists(config()));
    // Every word is Chinese: what is left in Latin letters is the program's
    // name, its options, a URL scheme and the option the user typed.
    for (const QString &text : {stdOut, stdErr}) {
        QString rest = text;
        rest.remove(QRegularExpression(QStringLiteral("--?(help|version|h|v|bogus)\\b|\\b(veko|Veko|file)\\b")));
        const QRegularExpressionMatch english = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).match(rest);
        QVERIFY2(!english.hasMatch(), qPrintable(english.captured() + QStringLiteral(" in: ") + text));
    }
}

void TestCommandLine::itemsAreOpened_data()
{
    QTest::addColumn<QStringList>("arguments"); // {m}: the media folder; relative names are its
    QTest::addColumn<QString>("first");         // the path the program opens
    QTest::newRow("a file") << QStringList{"{m}/clip.wav"} << "{m}/clip.wav";
    QTest::newRow("two files, relative") << QStringList{"other.wav", "clip.wav"} << "{m}/other.wav";
    QTest::newRow("file URL, Chinese encoded")
        << QStringList{"file://{m}/%E8%A7%86%E9%A2%91%20%E7%89%87.wav"} << "{m}/视频 片.wav";
}

void TestCommandLine::itemsAreOpened()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, first);
    const QString m = m_media->path();
    for (const char *name : {"clip.wav", "other.wav", "视频 片.wav"})
        QVERIFY(!writeClip(m + u'/' + QString::fromUtf8(name)).isEmpty());
    for (QString &a : arguments)
        a.replace(QStringLiteral("{m}"), m);
    first.replace(QStringLiteral("{m}"), m);

    QProcess *p = start(arguments);
    QVERIFY(p->waitForStarted());
    // Opened as the open dialog's choice: history and the folder written.
    QTRY_COMPARE_WITH_TIMEOUT(history(1), first, kWait);
    QCOMPARE(history(2), QString());
    QTRY_COMPARE_WITH_TIMEOUT(ReadIniValue(config(), QStringLiteral("Program"), QStringLiteral("Openlist")), m, kWait);
    QCOMPARE(p->state(), QProcess::Running);
}

void TestCommandLine::networkAddress()
{
    TestHttpServer server;
    QVERIFY(server.start());
    server.serve(QStringLiteral("tone.wav"), MediaFixtures::wav({8000, 1, 16, 30.0}), "audio/wav");
    const QString url = server.url(QStringLiteral("tone.wav"));
    QProcess *p = start({url});
    QVERIFY(p->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(history(1), url, kWait);
    // The engine asks the server for the media.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(QStringLiteral("tone.wav")) > 0, kWait);
    QCOMPARE(p->state(), QProcess::Running);
}

void TestCommandLine::nameThatIsNotUtf8()
{
    // "测试" in GBK: a name no text can hold, given by its bytes.
    const QByteArray name = QFile::encodeName(m_media->path()) + "/\xb2\xe2\xca\xd4.wav";
    QFile file;
    QVERIFY(file.open(::fopen(name.constData(), "wb"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    QVERIFY(file.write(MediaFixtures::wav({})) > 0);
    file.close();
    QProcess *p = prepare();
    // A shell hands the bytes over as they are, relative to the media folder.
    p->start(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '\\262\\342\\312\\324.wav')\""), m_executable});
    QVERIFY(p->waitForStarted());
    // The engine is given the file's URL, which keeps every byte.
    const QString url = QStringLiteral("file://") + m_media->path() + QStringLiteral("/%B2%E2%CA%D4.wav");
    QTRY_COMPARE_WITH_TIMEOUT(history(1), url, kWait);
    QCOMPARE(p->state(), QProcess::Running);
}

void TestCommandLine::missingFileKeepsTheProgram()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    QProcess *p = start({m_media->filePath(QStringLiteral("gone.wav")), clip});
    QVERIFY(p->waitForStarted());
    // The missing first item is reported (a message box waits for the user);
    // nothing is played or recorded, and the program runs on.
    QTest::qWait(3000);
    QCOMPARE(p->state(), QProcess::Running);
    QVERIFY(!QFile::exists(config()) || history(1).isEmpty());
}

void TestCommandLine::secondStartHandsItsItemsOver()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    QProcess *first = start({});
    QVERIFY(first->waitForStarted());
    QVERIFY(waitForSocket());

    QElapsedTimer clock;
    clock.start();
    QProcess *second = start({QStringLiteral("clip.wav")});
    QVERIFY(second->waitForFinished(kWait));
    QVERIFY2(clock.elapsed() < 1000 + 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    // The first player opened it.
    QTRY_COMPARE_WITH_TIMEOUT(history(1), clip, kWait);
    QCOMPARE(first->state(), QProcess::Running);

    // And takes the next one as well.
    const QString other = writeClip(m_media->filePath(QStringLiteral("other.wav")));
    QProcess *third = start({QString::fromLatin1(QUrl::fromLocalFile(other).toEncoded())});
    QVERIFY(third->waitForFinished(kWait));
    QCOMPARE(third->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(history(1), other, kWait);
    QCOMPARE(history(2), clip);
}

void TestCommandLine::secondStartWithoutItemsOpensAWindow()
{
    QProcess *first = start({});
    QVERIFY(first->waitForStarted());
    QVERIFY(waitForSocket());
    QProcess *second = start({});
    QVERIFY(second->waitForStarted());
    QTest::qWait(2000);
    QCOMPARE(second->state(), QProcess::Running);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestCommandLine::socketOfAKilledPlayer()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    QProcess *killed = start({});
    QVERIFY(killed->waitForStarted());
    QVERIFY(waitForSocket());
    ::kill(pid_t(killed->processId()), SIGKILL);
    QVERIFY(killed->waitForFinished(kWait));
    QVERIFY(waitForSocket()); // left behind

    // Nobody answers on it: this start plays the item itself.
    QProcess *p = start({clip});
    QVERIFY(p->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(history(1), clip, kWait);
    QCOMPARE(p->state(), QProcess::Running);

    // And it is the player later starts hand their items to.
    const QString other = writeClip(m_media->filePath(QStringLiteral("other.wav")));
    QProcess *later = start({other});
    QVERIFY(later->waitForFinished(kWait));
    QCOMPARE(later->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(history(1), other, kWait);
}

void TestCommandLine::handOverGivenUpPlaysOnce()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    const QString other = writeClip(m_media->filePath(QStringLiteral("other.wav")));
    // The running player's window thread is busy far longer than a start
    // waits for it.
    constexpr int kBusyMs = 3000;
    QProcessEnvironment busy;
    busy.insert(QStringLiteral("VEKO_TEST_HANDOVER_DELAY_MS"), QString::number(kBusyMs));
    QProcess *first = start({}, busy);
    QVERIFY(first->waitForStarted());
    QVERIFY(waitForSocket());

    QElapsedTimer clock;
    clock.start();
    QProcess *second = start({clip});
    QVERIFY(second->waitForStarted());
    // The second start gives up waiting and plays the item itself.
    QTRY_VERIFY_WITH_TIMEOUT(holds(second, clip), kWait);

    // The first, once free, finds the message its sender gave up on: it must
    // not play it as well. It is watched from before it wakes.
    bool firstHeldClip = false;
    const auto watch = [&] {
        firstHeldClip = firstHeldClip || holds(first, clip);
        return firstHeldClip;
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            watch();
            return clock.elapsed() > kBusyMs + 1500;
        },
        kWait));
    QVERIFY(!firstHeldClip);

    // It answers later starts again, and takes their items.
    QProcess *third = start({other});
    QVERIFY(third->waitForFinished(kWait));
    QCOMPARE(third->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch() || holds(first, other), kWait);
    QVERIFY(!firstHeldClip);
    QVERIFY(holds(first, other));
    QVERIFY(holds(second, clip));
    QVERIFY(!holds(second, other));
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
}

void TestCommandLine::plainStartLoadsOnlyWhatItNeeds()
{
    QProcess *plain = start({});
    QVERIFY(plain->waitForStarted());
    QVERIFY(waitForSocket());
    // Given time to do what a start does once the window is up.
    QTest::qWait(1500);
    QCOMPARE(plain->state(), QProcess::Running);
    const QByteArray mapped = maps(plain);
    QVERIFY(mapped.contains("/libQt6Widgets.so"));
    // Not the engine (no intent to play yet), not Qt's network module (the
    // channel is a plain socket), not the X screen-saver extension.
    QVERIFY(!mapped.contains("/libmpv.so"));
    QVERIFY(!mapped.contains("/libQt6Network.so"));
    QVERIFY(!mapped.contains("/libXss.so"));

    // Started with an item, the engine is loaded to play it.
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    QVERIFY(QTest::qWaitFor([&] {
        plain->kill();
        return plain->waitForFinished(100);
    }));
    QProcess *withItem = start({clip});
    QVERIFY(withItem->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(maps(withItem).contains("/libmpv.so"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(holds(withItem, clip), kWait);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
