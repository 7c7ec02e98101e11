// The installed program: `cmake --install` into a temporary prefix lays out
// the program, its skins and the desktop's files; the program runs from
// there with its settings in the user's configuration folder and lists the
// installed skins and the user's; the desktop entry and the metadata pass
// their validators; the Debian package names what the program needs.
#include <QAction>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/DataPaths.h"
#include "platform/IniFile.h"
#include "platform/RunDirectory.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kWait = 120000;
const QString kId = QStringLiteral("org.veko.Player");
const QStringList kShippedSkins{"石墨", "翡翠", "海洋", "晚霞"};
const QList<int> kIconSizes{16, 24, 32, 48, 64, 128, 256};

struct Run {
    int code = -1;
    QString out;
};

// Runs a program to completion with stdout and stderr merged into one text. If it cannot start,
// runs past timeoutMs or crashes, the result keeps code -1 and empty output, so a check for code 0
// fails and prints nothing.
Run run(const QString &program, const QStringList &arguments, int timeoutMs = kWait)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Run result;
    // On a timeout the QProcess is destroyed while still running, and its destructor kills the
    // child. Output read so far is dropped.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = p.exitCode();
    // The output is read only after the process has finished, so it is complete. Decoding it as
    // UTF-8 keeps the skins' Chinese file names from dpkg-deb readable.
    result.out = QString::fromUtf8(p.readAll());
    return result;
}

QString readText(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty string, so the callers' contains() checks fail
    // instead of crashing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList filesNamed(const QString &folder, const QString &name)
{
    QStringList found;
    // Searches every subfolder for files matching a wildcard, hidden ones included. For example,
    // "Config.ini*" matches Config.ini and any name that starts with it.
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// Each test works on the one install that initTestCase makes into m_prefix, so they all depend on
// that step succeeding first.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installedFiles();
    void iconSizes_data();
    void iconSizes();
    void desktopEntry();
    void metainfo();
    void dataPaths_data();
    void dataPaths();
    void installedProgramRuns();
    void skinsOfTheInstallAndTheUser();
    void debianPackage();

private:
    // "applications/x" becomes "<prefix>/share/applications/x". Paths are appended after "share/"
    // with no separator added.
    QString share(const QString &path) const { return m_prefix.filePath(QStringLiteral("share/") + path); }
    // The temporary prefix exists for the whole test run and is removed with the test object.
    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    // Installs the existing build tree from the build's binary folder, so the build must already
    // be done. --prefix keeps every file inside the temporary folder.
    const Run install = run(QStringLiteral(VEKO_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(VEKO_BINARY_DIR), QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.code == 0, qPrintable(install.out));
}

void TestInstall::installedFiles()
{
    QVERIFY(QFileInfo(m_prefix.filePath(QStringLiteral("bin/veko"))).isExecutable());
    for (const QString &skin : kShippedSkins)
        QVERIFY2(QFileInfo::exists(share(QStringLiteral("veko/skin/%1.she").arg(skin))), qPrintable(skin));
    // The skins' pictures come along.
    QDirIterator pictures(QStringLiteral(VEKO_SOURCE_SKINS), QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (pictures.hasNext()) {
        // Removing the source folder's length leaves a path with its leading slash. For example,
        // "<src>/a/b.png" becomes "/a/b.png", which is then looked for under
        // share/veko/skin/a/b.png.
        const QString file = pictures.next().mid(QStringLiteral(VEKO_SOURCE_SKINS).size());
        QVERIFY2(QFileInfo::exists(share(QStringLiteral("veko/skin") + file)), qPrintable(file));
        ++count;
    }
    // With four shipped skins, at least five files must have been found and checked. An empty or
    // nearly empty source folder therefore cannot pass.
    QVERIFY(count > int(kShippedSkins.size()));
    QVERIFY(QFileInfo::exists(share(QStringLiteral("applications/%1.desktop").arg(kId))));
    QVERIFY(QFileInfo::exists(share(QStringLiteral("metainfo/%1.metainfo.xml").arg(kId))));
    QVERIFY(QFileInfo::exists(share(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(kId))));
}

void TestInstall::iconSizes_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("size");
    // Lists only the direct subfolders of icons/hicolor, not deeper ones.
    QDirIterator it(share(QStringLiteral("icons/hicolor")), QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList folders;
    while (it.hasNext())
        folders << it.next();
    folders.sort();
    // Every size asked for is there, and nothing else but the scalable one.
    QStringList names;
    for (const QString &f : folders)
        names << QFileInfo(f).fileName();
    QStringList wanted{QStringLiteral("scalable")};
    for (int s : kIconSizes)
        wanted << QStringLiteral("%1x%1").arg(s);
    wanted.sort();
    names.sort();
    // A stray folder such as 512x512, or a missing 16x16, fails here before any data row is made.
    QCOMPARE(names, wanted);
    for (const QString &f : folders) {
        // The back-reference matches only square names such as ".../48x48" and captures 48.
        // "scalable", or a name like 48x32, makes no row.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/(\\d+)x\\1$")).match(f);
        if (m.hasMatch())
            QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f << m.captured(1).toInt();
    }
}

void TestInstall::iconSizes()
{
    QFETCH(QString, folder);
    QFETCH(int, size);
    // QImage is null when the PNG is missing or cannot be decoded.
    const QImage icon(folder + QStringLiteral("/apps/") + kId + QStringLiteral(".png"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
}

void TestInstall::desktopEntry()
{
    const QString file = share(QStringLiteral("applications/%1.desktop").arg(kId));
    const Run validate = run(QStringLiteral("desktop-file-validate"), {file});
    // Exit code 0 alone would let warnings and hints through. Requiring empty merged output makes
    // any printed message a failure.
    QVERIFY2(validate.code == 0 && validate.out.trimmed().isEmpty(), qPrintable(validate.out));
    const QStringList lines = readText(file).split(u'\n');
    // Each entry must appear as a whole line, so extra spaces or a different value fail.
    for (const char *line : {"Name=Veko播放器", "Name[en]=Veko Player", "Exec=veko %U", "Icon=org.veko.Player",
             "Categories=AudioVideo;Player;Video;", "Terminal=false"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
    const auto mime = std::find_if(
        lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(QStringLiteral("MimeType=")); });
    QVERIFY(mime != lines.end());
    // mid(9) drops the nine characters of "MimeType=", and SkipEmptyParts drops the empty piece
    // after the trailing semicolon. For example, "MimeType=video/mp4;audio/flac;" gives two types.
    const QStringList types = mime->mid(9).split(u';', Qt::SkipEmptyParts);
    // Only presence is checked, so extra types are allowed.
    for (const char *type : {"video/mp4", "video/x-matroska", "video/webm", "video/x-msvideo", "audio/mpeg",
             "audio/flac", "audio/x-wav", "audio/ogg", "audio/x-mpegurl", "audio/x-scpls"})
        QVERIFY2(types.contains(QString::fromLatin1(type)), type);
}

void TestInstall::metainfo()
{
    const QString file = share(QStringLiteral("metainfo/%1.metainfo.xml").arg(kId));
    // --no-net keeps validation offline, so URLs in the file are not fetched.
    const Run validate
        = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), file});
    QVERIFY2(validate.code == 0, qPrintable(validate.out));
    const QString text = readText(file);
    QVERIFY(text.contains(QStringLiteral("<id>org.veko.Player</id>")));
    QVERIFY(text.contains(QStringLiteral("<launchable type=\"desktop-id\">org.veko.Player.desktop</launchable>")));
    QVERIFY(text.contains(QStringLiteral("<description>")));
    // Needs a screenshot whose caption sits on one line, followed (across any lines, through
    // [\s\S]*) by an image URL that starts with https.
    QVERIFY(QRegularExpression(QStringLiteral("<screenshot[^>]*>\\s*<caption>.*</caption>[\\s\\S]*<image>https://"))
                .match(text)
                .hasMatch());
}

void TestInstall::dataPaths_data()
{
    QTest::addColumn<QString>("layout"); // folders to make under a temporary one: "bin", "bin/skin", ...
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("settings");  // {t}: the temporary folder, {c}: XDG_CONFIG_HOME
    QTest::addColumn<QStringList>("skins"); // {d}: XDG_DATA_HOME
    // A skin folder beside the program makes everything stay in the program's folder.
    QTest::newRow("run directory") << "app/skin"
                                   << "app"
                                   << "{t}/app/Config.ini" << QStringList{"{t}/app/skin"};
    // Installed layout: settings go to the configuration folder, and the user's skins are searched
    // before the install's shared ones.
    QTest::newRow("installed") << "bin,share/veko/skin"
                               << "bin"
                               << "{c}/veko/Config.ini" << QStringList{"{d}/veko/skin", "{t}/share/veko/skin"};
    // Once a skin folder lies beside the program, it wins over the shared one, even inside an
    // installed layout.
    QTest::newRow("installed, skin beside it too") << "bin/skin,share/veko/skin"
                                                   << "bin"
                                                   << "{t}/bin/Config.ini" << QStringList{"{t}/bin/skin"};
    // With no skins anywhere, settings stay beside the program, but skins are looked for in the
    // user's and the shared folders.
    QTest::newRow("no skins anywhere") << "app"
                                       << "app"
                                       << "{t}/app/Config.ini" << QStringList{"{d}/veko/skin", "{t}/share/veko/skin"};
}

void TestInstall::dataPaths()
{
    QFETCH(QString, layout);
    QFETCH(QString, program);
    QFETCH(QString, settings);
    QFETCH(QStringList, skins);
    // Three separate folders, so each placeholder expands to a path the others cannot produce.
    QTemporaryDir t, config, data;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // Only folders are made, relative to t. The program file itself never exists.
    for (const QString &folder : layout.split(u','))
        QVERIFY(QDir(t.path()).mkpath(folder));
    const auto expand = [&](QString s) {
        return s.replace(QStringLiteral("{t}"), t.path())
            .replace(QStringLiteral("{c}"), config.path())
            .replace(QStringLiteral("{d}"), data.path());
    };
    // For example, the "installed" row passes "<t>/bin" and expects "<c>/veko/Config.ini".
    const DataPaths paths = DecideDataPaths(t.filePath(program));
    QCOMPARE(paths.SettingsFile, expand(settings));
    for (QString &s : skins)
        s = expand(s);
    QCOMPARE(paths.SkinFolders, skins);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

void TestInstall::installedProgramRuns()
{
    // A fresh runtime folder as well, so the child's runtime files do not mix with the user's.
    QTemporaryDir config, data, runtime, media;
    const QString clip = media.filePath(QStringLiteral("clip.wav"));
    MediaFixtures::WavSpec spec;
    // Thirty seconds keeps the clip playing while the checks below run.
    spec.seconds = 30;
    QVERIFY(MediaFixtures::writeWav(clip, spec));

    QProcess p;
    // Starts from the system environment so the display and library settings still reach the
    // child; only the XDG folders are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.start(m_prefix.filePath(QStringLiteral("bin/veko")), {clip});
    QVERIFY(p.waitForStarted());
    const QString settings = config.filePath(QStringLiteral("veko/Config.ini"));
    // Polls for up to 20 s until the settings file in the user's configuration folder holds the
    // clip's path under "Notelist" and "1". This proves the installed program wrote its settings
    // there.
    QTRY_COMPARE_WITH_TIMEOUT(ReadIniValue(settings, QStringLiteral("Notelist"), QStringLiteral("1")), clip, 20000);
    QCOMPARE(ReadIniValue(settings, QStringLiteral("Program"), QStringLiteral("Openlist")), media.path());
    // The program is still running after opening the clip.
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
    // Neither a settings file nor a variant of its name may appear anywhere under the prefix.
    QVERIFY(filesNamed(m_prefix.path(), QStringLiteral("Config.ini*")).isEmpty());

    // --version runs as a separate process that must exit by itself with code 0.
    const Run version = run(m_prefix.filePath(QStringLiteral("bin/veko")), {QStringLiteral("--version")});
    QCOMPARE(version.code, 0);
    QVERIFY(version.out.contains(QStringLiteral("3.2.0")));
}

void TestInstall::skinsOfTheInstallAndTheUser()
{
    QTemporaryDir config, data;
    // The program state is built in this process, so its environment is set here.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString userSkins = data.filePath(QStringLiteral("veko/skin"));
    QVERIFY(QDir().mkpath(userSkins));
    // A distinct colour in each file shows which skin's style sheet was applied.
    QVERIFY(MediaFixtures::writeBytes(userSkins + QStringLiteral("/Mine.she"), "QLabel { color: #123456; }"));
    // The user's copy of an installed skin stands in its place.
    QVERIFY(MediaFixtures::writeBytes(userSkins + QStringLiteral("/海洋.she"), "QLabel { color: #654321; }"));

    // Clears the run directory and points the program directory at the installed bin, so the state
    // is built as for the installed program.
    SetRunDirectory(QString());
    SetProgramDirectory(m_prefix.filePath(QStringLiteral("bin")));
    CreateProgramState();
    // QPointer turns null once the window is deleted, which the teardown waits for.
    QPointer<MainWindow> w = CreateMainWindow();
    QCoreApplication::processEvents();
    QCOMPARE(State.SettingsPath, config.filePath(QStringLiteral("veko/Config.ini")));

    QStringList captions;
    QAction *mine = nullptr, *ocean = nullptr;
    for (QAction *item : w->皮肤) {
        if (!item->isVisible())
            continue;
        captions << item->text();
        if (item->text() == QStringLiteral("Mine"))
            mine = item;
        if (item->text() == QStringLiteral("海洋"))
            ocean = item;
    }
    QStringList sorted = captions;
    sorted.sort();
    // 海洋 is expected once, even though both the install and the user have it, because the user's
    // copy replaces the installed one.
    QStringList wanted = kShippedSkins + QStringList{QStringLiteral("Mine")};
    wanted.sort();
    QCOMPARE(sorted, wanted);
    // The user's skins come first.
    QVERIFY(captions.indexOf(QStringLiteral("Mine")) < 2 && captions.indexOf(QStringLiteral("海洋")) < 2);
    QVERIFY(mine && ocean);
    mine->trigger();
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#123456")));
    ocean->trigger();
    // #654321 comes only from the user's file, so the installed 海洋 was not used.
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#654321")));

    // A setting written goes to the user's folder, made at the first write.
    QVERIFY(!QFileInfo::exists(config.filePath(QStringLiteral("veko"))));
    // Triggering this menu item makes the first settings write.
    w->menuItem(QStringLiteral("影片列表"))->trigger();
    QVERIFY(QFileInfo::exists(State.SettingsPath));
    // Nothing written under the prefix.
    QVERIFY(filesNamed(m_prefix.path(), QStringLiteral("Config.ini*")).isEmpty());

    w->close();
    // Waits for the window to be deleted before the state it uses is released.
    QTRY_VERIFY(w.isNull());
    ReleaseProgramState();
    SetProgramDirectory(QString());
    // Resets the style sheet, the program directory and the environment so later tests start as
    // before.
    qApp->setStyleSheet(QString());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

void TestInstall::debianPackage()
{
    QTemporaryDir out;
    // Builds a DEB package with the generator's configuration from the build folder. Packaging
    // gets 1700000 ms, about 28 minutes, instead of the two-minute default.
    const Run pack = run(QStringLiteral(VEKO_CPACK),
        {QStringLiteral("--config"), QStringLiteral(VEKO_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-G"),
            QStringLiteral("DEB"), QStringLiteral("-B"), out.path()},
        1700000);
    QVERIFY2(pack.code == 0, qPrintable(pack.out));
    // The trimmed architecture, for example amd64, completes the expected file name ..._amd64.deb.
    const Run arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    const QString deb = out.filePath(QStringLiteral("veko_3.2.0_%1.deb").arg(arch.out.trimmed()));
    // If the package is missing, the message lists the files cpack did produce.
    QVERIFY2(QFileInfo::exists(deb), qPrintable(QDir(out.path()).entryList().join(u' ')));

    // Each field is read by a new dpkg-deb process.
    const auto field = [&](const char *name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QString::fromLatin1(name)}).out.trimmed();
    };
    QCOMPARE(field("Package"), QStringLiteral("veko"));
    QCOMPARE(field("Version"), QStringLiteral("3.2.0"));
    QCOMPARE(field("Architecture"), arch.out.trimmed());
    // Splits on commas with optional spaces around them. Taking the first word then turns "libc6
    // (>= 2.34)" into "libc6".
    const QStringList depends = field("Depends").split(QRegularExpression(QStringLiteral("\\s*,\\s*")));
    QStringList names;
    for (const QString &d : depends)
        names << d.section(u' ', 0, 0);
    for (const char *needed : {"libmpv2", "libsqlite3-0", "fonts-noto-cjk", "qt6-qpa-plugins", "libqt6core6",
             "libqt6gui6", "libqt6widgets6", "libqt6openglwidgets6", "libc6", "libxss1",
             // The software video's shared-memory output, linked.
             "libxcb1", "libxcb-shm0"})
        QVERIFY2(names.contains(QString::fromLatin1(needed)), qPrintable(field("Depends")));
    // The program talks to itself over a plain socket: no network module.
    QVERIFY2(!names.contains(QStringLiteral("libqt6network6")), qPrintable(field("Depends")));

    // The listing shows the skins' Chinese names as they are only in a UTF-8 locale.
    const Run list = run(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("LC_ALL=C.UTF-8 dpkg-deb -c '%1' | awk '{print $6}'").arg(deb)});
    // The listing is piped through awk to keep only the path column.
    QCOMPARE(list.code, 0);
    const QStringList files = list.out.split(u'\n', Qt::SkipEmptyParts);
    QStringList wanted{"./usr/bin/veko", "./usr/share/applications/org.veko.Player.desktop",
        "./usr/share/metainfo/org.veko.Player.metainfo.xml",
        "./usr/share/icons/hicolor/scalable/apps/org.veko.Player.svg", "./usr/share/man/man1/veko.1.gz",
        "./usr/share/man/zh_CN/man1/veko.1.gz", "./usr/share/doc/veko/copyright", "./usr/share/doc/veko/changelog.gz"};
    for (const QString &skin : kShippedSkins)
        wanted << QStringLiteral("./usr/share/veko/skin/%1.she").arg(skin);
    for (int s : kIconSizes)
        wanted << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/org.veko.Player.png").arg(s);
    for (const QString &file : wanted)
        QVERIFY2(files.contains(file), qPrintable(file));
    // Everything lies under /usr; no settings file is shipped.
    for (const QString &file : files) {
        // "./" is the archive's root entry. Every other path must start with ./usr/.
        QVERIFY2(file == QStringLiteral("./") || file.startsWith(QStringLiteral("./usr/")), qPrintable(file));
        QVERIFY2(!file.contains(QStringLiteral("Config.ini")), qPrintable(file));
    }
    QCOMPARE(field("Section"), QStringLiteral("video"));
    // The extended description must contain a paragraph-separator line, which is a space and a dot
    // on its own line.
    QVERIFY(field("Description").contains(QStringLiteral("\n .\n")));

    // Debian's own checker finds no error and no warning in the package.
    const Run lintian = run(QStringLiteral("lintian"),
        {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), QStringLiteral("--tag-display-limit"),
            QStringLiteral("0"), deb},
        600000);
    // --fail-on turns errors and warnings into a nonzero exit. A display limit of 0 shows every
    // tag, and the check gets 600000 ms, ten minutes.
    QVERIFY2(lintian.code == 0, qPrintable(lintian.out));
    // With MultilineOption, ^ matches at every line start, so any line beginning with "E: " or "W:
    // " fails even when lintian exits with code 0.
    const QRegularExpression reported(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption);
    QVERIFY2(!reported.match(lintian.out).hasMatch(), qPrintable(lintian.out));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
