// Bad media, made by the test itself: truncated, empty, random bytes, a
// folder, a lying extension, a 4,000-character path, a name whose bytes are
// not UTF-8, media of 0 s. Each goes through every road of the real program
// (an address given to OpenMedia, the open-file dialog, a double-click in the
// playlist) and through the player component alone. Nothing crashes or
// hangs, nothing that cannot play is reported as playing, and a good file
// plays afterwards on the same road.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "PlayLog.h"
#include "PlaylistDrop.h"
#include "StatusRecorder.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kSettleTimeout = 20000;
const QString kMissingFileText = QStringLiteral("对不起，您要播放的媒体文件不存在！请重新打开或指定地址！");
const QString kPlayingStatus = QStringLiteral(" 正在播放");

// One bad item: the path as Qt names it, and the address a file manager
// would drop for it (which may carry bytes that Qt cannot name).
struct BadItem {
    QString path;
    QUrl dropUrl;
};

// A path of exactly `length` characters below base, made of folders of 200
// characters; the last part is the file name, ending in suffix.
QString pathOfLength(const QString &base, int length, QChar fill, const QString &suffix)
{
    QString path = base;
    // Room left for "/" and the file name.
    auto left = [&] { return length - int(path.size()) - 1; };
    while (left() > 200)
        path += u'/' + QString(left() - 201 >= int(suffix.size()) + 1 ? 200 : 100, fill);
    return path + u'/' + QString(left() - int(suffix.size()), fill) + suffix;
}

// Writes bytes to a file whose name is given as raw bytes (not necessarily
// UTF-8), below a folder Qt can name.
bool writeRawName(const QString &folder, const QByteArray &rawName, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + rawName;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray goodWav(double seconds = 1.0)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::wav(spec);
}

// Makes the bad item of a kind in its own folder below dir.
BadItem makeBadItem(const QString &kind, const QString &dir)
{
    const QString folder = dir + u'/' + kind;
    QDir().mkpath(folder);
    BadItem item;
    auto file = [&](const QString &name, const QByteArray &bytes) {
        item.path = folder + u'/' + name;
        MediaFixtures::writeBytes(item.path, bytes);
    };
    if (kind == QLatin1String("truncated")) {
        file(QStringLiteral("cut.wav"), goodWav().left(30)); // ends inside the format chunk
    } else if (kind == QLatin1String("zero bytes")) {
        file(QStringLiteral("empty.wav"), QByteArray());
    } else if (kind == QLatin1String("random bytes")) {
        QByteArray noise(256 * 1024, Qt::Uninitialized);
        QRandomGenerator random(20240517);
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        file(QStringLiteral("noise.wav"), noise);
    } else if (kind == QLatin1String("folder")) {
        item.path = folder + QStringLiteral("/clip.wav");
        QDir().mkpath(item.path);
    } else if (kind == QLatin1String("folder with media")) {
        item.path = folder + QStringLiteral("/album.wav");
        QDir().mkpath(item.path);
        MediaFixtures::writeBytes(item.path + QStringLiteral("/inside.wav"), goodWav());
    } else if (kind == QLatin1String("wrong extension")) {
        file(QStringLiteral("movie.mp4"), QByteArray("<html><body>not a film</body></html>\n").repeated(100));
    } else if (kind == QLatin1String("path too long")) {
        // 4,000 Chinese characters are 12,000 bytes: no such path can exist.
        item.path = pathOfLength(folder, 4000, u'长', QStringLiteral(".wav"));
    } else if (kind == QLatin1String("name not UTF-8")) {
        // A good file, named in GBK ("播放.wav") as a Windows copy leaves it.
        const QByteArray raw("\xB2\xA5\xB7\xC5.wav");
        writeRawName(folder, raw, goodWav());
        item.path = folder + u'/' + QFile::decodeName(raw);
        item.dropUrl = QUrl::fromEncoded(
            "file://" + QFile::encodeName(folder).toPercentEncoding("/") + '/' + raw.toPercentEncoding());
    } else if (kind == QLatin1String("0 s audio")) {
        MediaFixtures::WavSpec spec;
        spec.seconds = 0;
        file(QStringLiteral("silent.wav"), MediaFixtures::wav(spec));
    } else if (kind == QLatin1String("0 s video")) {
        file(QStringLiteral("still.y4m"), QByteArray("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420mpeg2\n"));
    }
    if (item.dropUrl.isEmpty())
        item.dropUrl = QUrl::fromLocalFile(item.path);
    return item;
}

// Files of 0 s: valid media with nothing in them.
bool isEmptyMedia(const QString &kind)
{
    return kind.startsWith(QLatin1String("0 s"));
}

QStringList badKinds()
{
    return {QStringLiteral("truncated"), QStringLiteral("zero bytes"), QStringLiteral("random bytes"),
        QStringLiteral("folder"), QStringLiteral("folder with media"), QStringLiteral("wrong extension"),
        QStringLiteral("path too long"), QStringLiteral("name not UTF-8"), QStringLiteral("0 s audio"),
        QStringLiteral("0 s video")};
}

// The player or the program said it plays.
bool sawPlaying(const PlayLog &log)
{
    return log.play().contains(wmppsPlaying) || log.statuses().contains(kPlayingStatus);
}

// What became of a choice in the open-file dialog.
struct DialogOutcome {
    bool dialogSeen = false;
    bool dialogStayedOpen = false; // the dialog refused the name
    QStringList warnings;          // texts of Qt's own warnings over the dialog
};

// Clicks the open button and chooses path in the dialog as the user does:
// the name is selected and confirmed. A dialog that does not accept it
// (Qt's own "not found" warning, or a folder it opens instead) is cancelled.
DialogOutcome chooseInDialog(MainWindow *w, const QString &path)
{
    DialogOutcome outcome;
    ModalAnswer answer(ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")), [&](QWidget *modal) {
        QPointer<QFileDialog> dialog = static_cast<QFileDialog *>(modal);
        outcome.dialogSeen = true;
        ModalAnswer warning(
            [dialog](QWidget *m) { return qobject_cast<QMessageBox *>(m) && m->parentWidget() == dialog; },
            [&](QWidget *m) {
                outcome.warnings << static_cast<QMessageBox *>(m)->text();
                static_cast<QMessageBox *>(m)->accept();
            },
            3000);
        QVERIFY(typeIntoFileDialog(dialog, path));
        if (dialog && dialog->isVisible()) {
            outcome.dialogStayedOpen = true;
            dialog->reject();
        }
    });
    QTest::mouseClick(w->按钮_打开, Qt::LeftButton);
    return outcome;
}

} // namespace

class TestBadMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void throughTheProgram_data();
    void throughTheProgram();
    void throughTheComponent_data();
    void throughTheComponent();
    void playableDespiteItsName_data();
    void playableDespiteItsName();

private:
    QTemporaryDir m_dir;
};

void TestBadMedia::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestBadMedia::cleanupTestCase()
{
    QVERIFY(MediaFixtures::removeContentsByBytes(m_dir.path()));
}

void TestBadMedia::cleanup()
{
    // A test that failed half-way must not leave a modal loop behind.
    QVERIFY(!modalIsOpen());
}

void TestBadMedia::throughTheProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("road");
    for (const QString &road : {QStringLiteral("address"), QStringLiteral("dialog"), QStringLiteral("playlist")}) {
        for (const QString &kind : badKinds())
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(road)) << kind << road;
    }
}

void TestBadMedia::throughTheProgram()
{
    QFETCH(QString, kind);
    QFETCH(QString, road);
    ProgramFixture f;
    MainWindow *w = f.start();
    QVERIFY(w);
    const BadItem bad = makeBadItem(kind, f.runDir() + QStringLiteral("/media"));
    const QFileInfo asQtSeesIt(bad.path);

    PlayLog watch(w);
    QStringList messages;
    // The program's own messages (Qt's dialog has warnings of its own).
    ModalAnswer message([w](QWidget *m) { return qobject_cast<QMessageBox *>(m) && m->parentWidget() == w; },
        [&](QWidget *m) {
            messages << static_cast<QMessageBox *>(m)->text();
            static_cast<QMessageBox *>(m)->accept();
        },
        60000);

    // Whether the road hands the item to the player at all, and what it hands.
    bool given = true;
    QString handed = bad.path;
    if (road == QLatin1String("address")) {
        OpenMedia(bad.path);
        given = asQtSeesIt.exists();
        QCOMPARE(messages, given ? QStringList() : QStringList{kMissingFileText});
    } else if (road == QLatin1String("dialog")) {
        const DialogOutcome outcome = chooseInDialog(w, bad.path);
        QVERIFY(outcome.dialogSeen);
        // Qt's dialog confirms existing files only; a folder is opened
        // instead of being chosen.
        given = asQtSeesIt.isFile();
        QCOMPARE(outcome.dialogStayedOpen, !given);
        QVERIFY(messages.isEmpty());
    } else if (asQtSeesIt.isDir()) {
        // A dropped folder stands for the media files directly inside it:
        // the empty one adds no row, the other its one file, which plays.
        const QStringList inside = QDir(bad.path).entryList({QStringLiteral("*.wav")}, QDir::Files);
        if (inside.isEmpty()) {
            QVERIFY(dropOnWindow(w, {bad.dropUrl}));
            QTest::qWait(300);
            QCOMPARE(w->超级列表框1->topLevelItemCount(), 0);
            given = false;
        } else {
            QVERIFY(playFromPlaylist(w, bad.dropUrl));
            handed = bad.path + u'/' + inside.constFirst();
        }
        QVERIFY(messages.isEmpty());
    } else {
        QVERIFY(playFromPlaylist(w, bad.dropUrl));
        QVERIFY(messages.isEmpty());
    }
    QVERIFY(Main);

    if (given) {
        QCOMPARE(w->播放器->URL(), handed);
        QTRY_VERIFY2_WITH_TIMEOUT(watch.settled(), qPrintable(watch.trace()), kSettleTimeout);
        QTest::qWait(300); // anything late would show now
    } else {
        QCOMPARE(w->播放器->URL(), QString());
        QVERIFY(watch.play().isEmpty() && watch.open().isEmpty());
    }
    if (given && kind == QLatin1String("folder with media")) {
        // The engine may play what a folder holds, as a list; either way
        // the player has answered, and a good file plays next.
    } else if (given && isEmptyMedia(kind)) {
        // Media of no length is a valid, empty media: it may play its
        // nothing, and then it has ended; it never stays playing.
        QTRY_VERIFY2_WITH_TIMEOUT(w->播放器->playState() != wmppsPlaying, qPrintable(watch.trace()), kSettleTimeout);
        if (sawPlaying(watch))
            QVERIFY2(watch.play().contains(wmppsMediaEnded), qPrintable(watch.trace()));
    } else {
        QVERIFY2(!sawPlaying(watch), qPrintable(watch.trace()));
        QVERIFY(!watch.play().contains(wmppsMediaEnded));
        QVERIFY(w->标签_状态->text() != kPlayingStatus);
    }

    // The program goes on working: a good file plays on the same road.
    const QString good = f.runDir() + QStringLiteral("/good/after.wav");
    QDir().mkpath(QFileInfo(good).path());
    QVERIFY(MediaFixtures::writeBytes(good, goodWav(3.0)));
    watch.clear();
    if (road == QLatin1String("address"))
        OpenMedia(good);
    else if (road == QLatin1String("dialog"))
        QVERIFY(chooseInDialog(w, good).dialogSeen);
    else
        QVERIFY(playFromPlaylist(w, QUrl::fromLocalFile(good)));
    QCOMPARE(w->播放器->URL(), good);
    QTRY_VERIFY2_WITH_TIMEOUT(watch.play().contains(wmppsPlaying), qPrintable(watch.trace()), kSettleTimeout);
    QVERIFY(watch.statuses().contains(kPlayingStatus));
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));
}

void TestBadMedia::throughTheComponent_data()
{
    QTest::addColumn<QString>("kind");
    // Missing, text, empty and truncated files are already played to the
    // component by its own tests.
    for (const QString &kind : badKinds()) {
        if (kind != QLatin1String("truncated") && kind != QLatin1String("zero bytes"))
            QTest::newRow(qPrintable(kind)) << kind;
    }
}

void TestBadMedia::throughTheComponent()
{
    QFETCH(QString, kind);
    const BadItem bad = makeBadItem(kind, m_dir.path() + QStringLiteral("/component"));
    MediaPlayer player;
    player.settings()->setAutoStart(false);
    PlayLog watch(&player);
    player.setURL(bad.path);
    player.controls()->play();
    QTRY_VERIFY2_WITH_TIMEOUT(watch.settled(), qPrintable(watch.trace()), kSettleTimeout);
    QTest::qWait(300);
    const bool mayPlay = kind == QLatin1String("folder with media") || isEmptyMedia(kind); // see throughTheProgram
    if (isEmptyMedia(kind)) {
        QTRY_VERIFY2_WITH_TIMEOUT(player.playState() != wmppsPlaying, qPrintable(watch.trace()), kSettleTimeout);
        if (sawPlaying(watch))
            QVERIFY2(watch.play().contains(wmppsMediaEnded), qPrintable(watch.trace()));
    }
    if (!mayPlay) {
        QVERIFY2(!sawPlaying(watch), qPrintable(watch.trace()));
        QVERIFY(!watch.play().contains(wmppsMediaEnded));
        QCOMPARE(player.controls()->currentPositionString(), QString());
    }

    // Asked again, it answers the same way.
    watch.clear();
    player.controls()->play();
    QTRY_VERIFY2_WITH_TIMEOUT(watch.settled(), qPrintable(watch.trace()), kSettleTimeout);
    if (!mayPlay)
        QVERIFY2(!sawPlaying(watch), qPrintable(watch.trace()));

    const QString good = m_dir.path() + QStringLiteral("/component/good.wav");
    QVERIFY(MediaFixtures::writeBytes(good, goodWav()));
    watch.clear();
    player.setURL(good);
    player.controls()->play();
    QTRY_VERIFY2_WITH_TIMEOUT(watch.play().contains(wmppsPlaying), qPrintable(watch.trace()), kSettleTimeout);
    player.controls()->stop();
    QCOMPARE(player.playState(), int(wmppsStopped));
}

void TestBadMedia::playableDespiteItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("video");
    QTest::newRow("sound named .avi") << QStringLiteral("clip.avi") << false;
    QTest::newRow("video named .wav") << QStringLiteral("clip.wav") << true;
    QTest::newRow("no extension") << QStringLiteral("clip") << false;
    QTest::newRow("4000-character path") << QStringLiteral("<long>") << false;
}

void TestBadMedia::playableDespiteItsName()
{
    QFETCH(QString, name);
    QFETCH(bool, video);
    ProgramFixture f;
    MainWindow *w = f.start();
    const QString folder = f.runDir() + QStringLiteral("/named");
    const QString path = name == QLatin1String("<long>") ? pathOfLength(folder, 4000, u'd', QStringLiteral(".wav"))
                                                         : folder + u'/' + name;
    QCOMPARE(path.size() == 4000, name == QLatin1String("<long>"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    MediaFixtures::Y4mSpec picture;
    QVERIFY(video ? MediaFixtures::writeY4m(path, picture) : MediaFixtures::writeBytes(path, goodWav()));

    PlayLog watch(w);
    OpenMedia(path);
    QVERIFY(!modalIsOpen());
    QCOMPARE(w->播放器->URL(), path);
    QTRY_VERIFY2_WITH_TIMEOUT(watch.play().contains(wmppsPlaying), qPrintable(watch.trace()), kSettleTimeout);
    QVERIFY(watch.statuses().contains(kPlayingStatus));
    QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
    QCOMPARE(w->播放器->playState(), int(wmppsStopped));
}

QTEST_MAIN(TestBadMedia)
#include "tst_badmedia.moc"
