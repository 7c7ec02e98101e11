// Bad settings and skins through the whole program: a Config.ini of garbage
// bytes, of 10 MB, read-only (file or folder), or a folder of that name; skin
// files that are folders, binary, oversized or unreadable, and a skin folder
// that is none. The program starts with what it can read (defaults where it
// can read nothing), reports no failed write, loses no setting it could
// keep, and goes on playing.
//
// Permission checks do not apply to root, so when started as root the test
// runs as an ordinary user (see main below).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "platform/IniFile.h"
#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kPlayTimeout = 20000;

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QAction *panelItem(MainWindow *w)
{
    return w->menuItem(QStringLiteral("影片列表"));
}

bool panelShown(MainWindow *w)
{
    return w->卷帘菜单->x() < w->clientWidth();
}

// Message boxes seen while the object lives (each is closed).
class MessageWatch {
public:
    MessageWatch()
        : m_answer(
            ModalAnswer::ofType<QMessageBox>(),
            [this](QWidget *m) {
                texts << static_cast<QMessageBox *>(m)->text();
                static_cast<QMessageBox *>(m)->accept();
            },
            600000)
    { }
    QStringList texts;

private:
    ModalAnswer m_answer;
};

// Plays a short file through OpenMedia; true once the player plays it.
bool playsAFile(ProgramFixture &f, MainWindow *w, const QString &name)
{
    const QString path = f.runDir() + QStringLiteral("/media/") + name;
    QDir().mkpath(QFileInfo(path).path());
    MediaFixtures::WavSpec spec;
    spec.seconds = 2.0;
    if (!QFileInfo::exists(path) && !MediaFixtures::writeWav(path, spec))
        return false;
    OpenMedia(path);
    const bool playing = QTest::qWaitFor([&] { return w->播放器->playState() == wmppsPlaying; }, kPlayTimeout);
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    return playing && w->播放器->URL() == path;
}

// The start-up state of a Config.ini that gives nothing.
void expectDefaults(MainWindow *w)
{
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Veko播放器v3.2"));
    QCOMPARE(State.PlaylistPanelShown, 0);
    QVERIFY(!panelItem(w)->isChecked());
    QVERIFY(!panelShown(w));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("... ..."));
    QVERIFY(!w->历史[1]->isVisible());
}

} // namespace

class TestBadSettings : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void garbageConfig_data();
    void garbageConfig();
    void tenMegabyteConfig();
    void readOnlyConfig_data();
    void readOnlyConfig();
    void folderNamedConfig();
    void badSkinFiles();
    void skinFolderThatIsNone_data();
    void skinFolderThatIsNone();
};

void TestBadSettings::cleanup()
{
    qApp->setStyleSheet(QString());
    QVERIFY(!modalIsOpen());
}

void TestBadSettings::garbageConfig_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("random bytes") << randomBytes(256 * 1024, 7);
    QTest::newRow("NUL bytes") << QByteArray(64 * 1024, '\0');
    QByteArray broken;
    for (int i = 0; i < 2000; ++i)
        broken += "\xC4[\xFF=\x81\x30\r\r;]\n[\xE4\xB8\n=\xFE\xFF\n";
    QTest::newRow("broken sequences and brackets") << broken;
    QTest::newRow("binary of a picture") << QByteArray("\x89PNG\r\n\x1a\n", 8) + randomBytes(4096, 11);
}

void TestBadSettings::garbageConfig()
{
    QFETCH(QByteArray, garbage);
    ProgramFixture f;
    f.writeConfig(garbage);
    MessageWatch messages;
    MainWindow *w = f.start();
    QVERIFY(w);
    expectDefaults(w);

    // Settings written now land in the file, and every byte of the garbage
    // stays where it was.
    ProgramFixture::choose(panelItem(w));
    QVERIFY(panelShown(w));
    QVERIFY(playsAFile(f, w, QStringLiteral("after-garbage.wav")));
    const QByteArray after = f.readConfig();
    QVERIFY(after.startsWith(garbage));
    QCOMPARE(
        ReadIniValue(f.configPath(), QStringLiteral("Program"), QStringLiteral("Playerlist")), QStringLiteral("1"));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. after-garbage.wav"));

    // And they are there at the next start.
    f.stop();
    w = f.start();
    QVERIFY(panelItem(w)->isChecked());
    QVERIFY(panelShown(w));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. after-garbage.wav"));
    QCOMPARE(f.readConfig(), after);
    QVERIFY(messages.texts.isEmpty());
}

void TestBadSettings::tenMegabyteConfig()
{
    QByteArray content;
    content.reserve(11 * 1024 * 1024);
    for (int s = 0; content.size() < 10 * 1024 * 1024; ++s) {
        content += "[Filler" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            content += "key" + QByteArray::number(k) + "=padding padding padding padding padding\r\n";
    }
    content += "[Program]\r\nPlayerlist=1\r\n[Notelist]\r\n1=/media/first.wav\r\n2=/media/second.wav\r\n";
    ProgramFixture f;
    f.writeConfig(content);
    MessageWatch messages;
    QElapsedTimer starting;
    starting.start();
    MainWindow *w = f.start();
    qInfo("start-up with a 10 MB Config.ini: %lld ms", starting.elapsed());
    QVERIFY(panelItem(w)->isChecked());
    QVERIFY(panelShown(w));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. first.wav"));
    QCOMPARE(w->历史[1]->text(), QStringLiteral("2. second.wav"));

    ProgramFixture::choose(panelItem(w));
    QVERIFY(!panelShown(w));
    QByteArray expected = content;
    expected[content.indexOf("Playerlist=1") + 11] = '0';
    QCOMPARE(f.readConfig(), expected);

    QVERIFY(playsAFile(f, w, QStringLiteral("third.wav")));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. third.wav"));
    QCOMPARE(w->历史[2]->text(), QStringLiteral("3. second.wav"));
    QVERIFY(f.readConfig().startsWith(content.first(content.indexOf("[Program]"))));
    QVERIFY(messages.texts.isEmpty());
}

void TestBadSettings::readOnlyConfig_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestBadSettings::readOnlyConfig()
{
    QFETCH(bool, readOnlyFolder);
    ProgramFixture f;
    const QByteArray content("; kept as it is\r\n[Program]\r\nPlayerlist=1\r\nOpenlist=/media\r\n"
                             "[Notelist]\r\n1=/media/kept.wav\r\n");
    f.writeConfig(content);
    // The media lie elsewhere: a read-only run directory holds nothing new.
    QTemporaryDir media;
    const QString path = media.filePath(QStringLiteral("played.wav"));
    QVERIFY(MediaFixtures::writeWav(path, {}));

    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    const auto folderMode = QFile::permissions(f.runDir());
    const auto restore = qScopeGuard([&] {
        f.stop();
        QFile::setPermissions(f.runDir(), folderMode);
        QFile::setPermissions(f.configPath(), readable | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    });
    QVERIFY(QFile::setPermissions(f.configPath(), readable));
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(f.runDir(), readable | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    QVERIFY(!QFileInfo(readOnlyFolder ? f.runDir() : f.configPath()).isWritable());

    MessageWatch messages;
    MainWindow *w = f.start();
    QVERIFY(panelItem(w)->isChecked());
    QVERIFY(panelShown(w));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. kept.wav"));

    // The window follows the user; the file keeps what it had.
    ProgramFixture::choose(panelItem(w));
    QVERIFY(!panelShown(w));
    QCOMPARE(State.PlaylistPanelShown, 0);
    OpenMedia(path);
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), kPlayTimeout);
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    QCOMPARE(w->历史[0]->text(), QStringLiteral("1. kept.wav"));
    QCOMPARE(f.readConfig(), content);
    // Beside it only the resume positions, which live in the run directory
    // when it can be written: no temporary file, no lock left.
    QStringList left = QDir(f.runDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("ResumePositions.db")); });
    QCOMPARE(left, QStringList{QStringLiteral("Config.ini")});
    QVERIFY(messages.texts.isEmpty());
}

void TestBadSettings::folderNamedConfig()
{
    ProgramFixture f;
    QVERIFY(QDir(f.runDir()).mkdir(QStringLiteral("Config.ini")));
    QVERIFY(MediaFixtures::writeBytes(f.configPath() + QStringLiteral("/inside.txt"), "kept"));
    MessageWatch messages;
    MainWindow *w = f.start();
    expectDefaults(w);

    ProgramFixture::choose(panelItem(w));
    QVERIFY(panelShown(w));
    QCOMPARE(State.PlaylistPanelShown, 1);
    QVERIFY(playsAFile(f, w, QStringLiteral("in-spite.wav")));
    QCOMPARE(w->历史[0]->text(), QStringLiteral("... ..."));
    QVERIFY(QFileInfo(f.configPath()).isDir());
    QCOMPARE(QDir(f.configPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("inside.txt")});
    QVERIFY(messages.texts.isEmpty());
}

void TestBadSettings::badSkinFiles()
{
    ProgramFixture f;
    const QString skins = f.runDir() + QStringLiteral("/skin");
    QVERIFY(QDir().mkpath(skins + QStringLiteral("/Folder.she")));
    const QByteArray good = "QLabel#标签_状态 { color: #00ff00; }\n";
    QVERIFY(MediaFixtures::writeBytes(skins + QStringLiteral("/Good.she"), good));
    QVERIFY(MediaFixtures::writeBytes(skins + QStringLiteral("/Binary.she"), randomBytes(64 * 1024, 3)));
    QVERIFY(MediaFixtures::writeBytes(
        skins + QStringLiteral("/Huge.she"), QByteArray("QLabel { color: red; }\n").repeated(400000)));
    QVERIFY(MediaFixtures::writeBytes(skins + QStringLiteral("/Locked.she"), "QLabel { color: red; }\n"));
    QVERIFY(QFile::setPermissions(skins + QStringLiteral("/Locked.she"), QFileDevice::WriteOwner));
    QVERIFY(
        MediaFixtures::writeBytes(skins + QStringLiteral("/Nested.she"), QByteArray("QWidget { ").repeated(100000)));

    MessageWatch messages;
    MainWindow *w = f.start();
    QMap<QString, QAction *> items;
    for (QAction *item : w->皮肤) {
        if (item->isVisible())
            items.insert(item->text(), item);
    }
    // A folder is no skin file.
    QCOMPARE(items.keys(),
        (QStringList{QStringLiteral("Binary"), QStringLiteral("Good"), QStringLiteral("Huge"), QStringLiteral("Locked"),
            QStringLiteral("Nested")}));
    ProgramFixture::choose(items.value(QStringLiteral("Good")));
    const QString goodSheet = qApp->styleSheet();
    QVERIFY(goodSheet.contains(QStringLiteral("#00ff00")));

    // Each bad one leaves the look as it was, without a word.
    for (const QString &name :
        {QStringLiteral("Binary"), QStringLiteral("Huge"), QStringLiteral("Locked"), QStringLiteral("Nested")}) {
        ProgramFixture::choose(items.value(name));
        QVERIFY(Main);
        QCOMPARE(qApp->styleSheet(), goodSheet);
    }
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(playsAFile(f, w, QStringLiteral("skinned.wav")));
}

void TestBadSettings::skinFolderThatIsNone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file named skin") << QStringLiteral("file");
    QTest::newRow("an unreadable folder") << QStringLiteral("unreadable");
    QTest::newRow("a link to nowhere") << QStringLiteral("dangling link");
}

void TestBadSettings::skinFolderThatIsNone()
{
    QFETCH(QString, kind);
    ProgramFixture f;
    const QString skins = f.runDir() + QStringLiteral("/skin");
    const auto restore = qScopeGuard([&] {
        f.stop();
        QFile::setPermissions(skins, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (kind == QLatin1String("file")) {
        QVERIFY(MediaFixtures::writeBytes(skins, "QLabel { color: red; }\n"));
    } else if (kind == QLatin1String("unreadable")) {
        QVERIFY(QDir().mkpath(skins));
        QVERIFY(MediaFixtures::writeBytes(skins + QStringLiteral("/Hidden.she"), "QLabel { color: red; }\n"));
        QVERIFY(QFile::setPermissions(skins, QFileDevice::WriteOwner));
    } else {
        QVERIFY(QFile::link(f.runDir() + QStringLiteral("/nowhere"), skins));
    }
    MessageWatch messages;
    MainWindow *w = f.start();
    for (QAction *item : w->皮肤)
        QVERIFY(!item->isVisible());
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(playsAFile(f, w, QStringLiteral("plain.wav")));
}

// Permission checks do not apply to root: as root, the tests run as an
// ordinary user, so a read-only file is read-only for the program. Root
// comes back before the end, since
// LeakSanitizer reads its suppressions (in a folder perhaps only root may
// read) as the process exits; the process stays dumpable so that it can
// inspect the threads.
int main(int argc, char **argv)
{
    const bool root = geteuid() == 0;
    QList<gid_t> groups;
    if (root) {
        const passwd *nobody = getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        groups.resize(std::max(0, getgroups(0, nullptr)));
        // Real and effective identity both (the permission tests of the
        // program go by the real one); the saved one stays root.
        if (getgroups(int(groups.size()), groups.data()) < 0 || setgroups(0, nullptr) != 0
            || setresgid(gid, gid, 0) != 0 || setresuid(uid, uid, 0) != 0) {
            std::fprintf(stderr, "cannot take the ordinary user's identity\n");
            return 1;
        }
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }
    int result;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        TestBadSettings test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    if (root && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 || setgroups(groups.size(), groups.data()) != 0)) {
        std::fprintf(stderr, "cannot return to root\n");
        return 1;
    }
    prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    return result;
}

#include "tst_badsettings.moc"
