// Opening media: the classification of a given address, the message for a
// missing local file, the open-file dialog with its filter and folder, the
// folder remembered, the history tag, and the audio sliders reset on open.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "platform/OpenFileDialog.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "ui/MainWindow.h"

namespace {

// Upper bound in milliseconds for a freshly opened clip to reach Playing; each wait below passes
// it to waitForPlayState.
constexpr int kOpenTimeout = 15000;

// Writes a WAV of the given length and hands back its path, or an empty string if writing failed,
// so callers can check success with isEmpty. The 20-second default is why givenAddress expects
// DurationSeconds to be 20.
QString writeClip(const QString &path, double seconds = 20)
{
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

// Reads entry n of the Notelist section. Entry 1 is the newest: after clip and then second are
// opened, entry 1 holds second and entry 2 holds clip.
QString history(int n)
{
    return ReadSetting(QStringLiteral("Notelist"), QString::number(n));
}

// The folder the program remembered from the last local open, as stored under Program/Openlist.
QString openlist()
{
    return ReadSetting(QStringLiteral("Program"), QStringLiteral("Openlist"));
}

// What a message box showed before it was answered.
struct SeenBox {
    QString text;
    QString title;
    // Starts as NoIcon, so a box that never appeared cannot pass the Information check.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// The caller owns the returned answer and must delete it. The lambda keeps a reference to seen, so
// seen must outlive the answer.
ModalAnswer *answerMessageBox(SeenBox &seen)
{
    return new ModalAnswer(ModalAnswer::ofType<QMessageBox>(), [&seen](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        // Everything is copied out before the click, because clicking Ok closes the box and lets
        // the modal call return.
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
}

// Moves both audio sliders away from their reset positions.
void disturbAudioSliders(MainWindow *w)
{
    // As dialogCancelledDoesNothing shows, slider 3 reads back as volume 30 and slider 17 as
    // balance 70. Neither value matches the reset position of 10.
    w->滑块条_音量->setValue(3);
    w->滑块条_声道->setValue(17);
}

// The reset position is 10 on both sliders, which the player reads as full volume (100) and
// centred balance (0).
void verifyAudioSlidersReset(MainWindow *w)
{
    QCOMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(w->滑块条_声道->value(), 10);
    QCOMPARE(State.PlayerSettings->volume(), 100);
    QCOMPARE(State.PlayerSettings->balance(), 0);
}

// The user types the file's full path into the name field and confirms;
// a dialog that does not take it is cancelled so the test cannot hang.
void typeAndConfirm(QWidget *dialogWidget, const QString &file)
{
    // A typing failure is caught by the first test. The second test catches a dialog that stayed
    // open after Enter. Because of the short-circuit, reject runs once in either case and never
    // twice.
    auto *dialog = static_cast<QFileDialog *>(dialogWidget);
    if (!typeIntoFileDialog(dialog, file) || dialog->isVisible())
        dialog->reject();
}

} // namespace

// Each function drives a freshly started program. It opens media through OpenMedia, the dialog,
// the open button or the menu item, then reads the player, the window, the status records and the
// settings file.
class TestOpenMedia : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void givenAddress_data();
    void givenAddress();
    void historyTagKeepsAddressOut();
    void rememberOpenFolder_data();
    void rememberOpenFolder();
    void dialogTakesFilterAndFolder();
    void dialogWithoutSettings();
    void dialogCancelledDoesNothing();
    void dialogWithHistoryTag();
    void openButtonAndMenuItemOpenTheDialog_data();
    void openButtonAndMenuItemOpenTheDialog();
    void playButtonWithNothingLoaded();

private:
    // A pointer, so every test function gets a new, empty folder from init and loses it in
    // cleanup.
    QTemporaryDir *m_media = nullptr;
    QString m_previousDir;
};

void TestOpenMedia::init()
{
    m_media = new QTemporaryDir;
    // Addresses in the drive form ("C:\...") are relative names here: they
    // are looked up in the current folder.
    m_previousDir = QDir::currentPath();
    // Any file a row creates under a drive-form name is then found through the relative lookup.
    QDir::setCurrent(m_media->path());
}

void TestOpenMedia::cleanup()
{
    // The old folder is restored before the temporary one is deleted, so the process never sits in
    // a removed directory.
    QDir::setCurrent(m_previousDir);
    delete m_media;
    m_media = nullptr;
}

void TestOpenMedia::givenAddress_data()
{
    QTest::addColumn<QString>("address"); // {media} is the media folder
    QTest::addColumn<QString>("create");  // a file to write first, relative to it
    QTest::addColumn<bool>("message");    // the missing-file message appears
    QTest::addColumn<int>("starts");      // times the address is given to the player
    QTest::addColumn<QString>("folder");  // Openlist afterwards; "-" unchanged
    // Whether the player reaches Playing afterwards.
    QTest::addColumn<bool>("plays");

    // On this system the backslash is an ordinary character, so "C:\clip.wav" is one file name
    // inside the media folder. Its remembered folder is "C:", cut at the last backslash.
    QTest::newRow(":\\ found") << "C:\\clip.wav"
                               << "C:\\clip.wav" << false << 1 << "C:" << true;
    QTest::newRow(":\\ found in a folder") << "C:\\films\\clip.wav"
                                           << "C:\\films\\clip.wav" << false << 1 << "C:\\films" << true;
    QTest::newRow(":\\ not found") << "D:\\nothing\\clip.wav"
                                   << "" << true << 0 << "-" << false;
    QTest::newRow("/ found") << "{media}/clip.wav"
                             << "clip.wav" << false << 1 << "{media}" << true;
    QTest::newRow("/ not found") << "{media}/missing.wav"
                                 << "" << true << 0 << "-" << false;
    // A file URL plays, but it leaves Openlist as it was.
    QTest::newRow(":// only") << "file://{media}/clip.wav"
                              << "clip.wav" << false << 1 << "-" << true;
    QTest::newRow("both, found") << "{media}/b:\\x://clip.wav"
                                 << "b:\\x:/clip.wav" << false << 2 << "{media}/b:\\x:/" << true;
    // The missing-file message appears here, yet the address still goes to the player once.
    QTest::newRow("both, not found") << "{media}/none:\\x://clip.wav"
                                     << "" << true << 1 << "-" << false;
    // A file with this name exists in the current folder, but without either marker the address is
    // never given to the player.
    QTest::newRow("neither, relative name") << "clip.wav"
                                            << "clip.wav" << false << 0 << "-" << false;
    QTest::newRow("neither, share path") << "\\\\server\\share\\clip.wav"
                                         << "" << false << 0 << "-" << false;
}

void TestOpenMedia::givenAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, create);
    QFETCH(bool, message);
    QFETCH(int, starts);
    QFETCH(QString, folder);
    QFETCH(bool, plays);
    const QString media = m_media->path();
    // The placeholder is replaced in the expected folder too, so the two can be compared as plain
    // strings.
    address.replace(QStringLiteral("{media}"), media);
    folder.replace(QStringLiteral("{media}"), media);
    if (!create.isEmpty()) {
        const QString path = media + QLatin1Char('/') + create;
        // Rows whose created name contains a '/' need their subfolder made first.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(!writeClip(path).isEmpty());
    }

    ProgramFixture fixture;
    // A known starting value, so the rows marked "-" can prove Openlist was never rewritten.
    fixture.writeConfig("[Program]\r\nOpenlist=/before\r\n");
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    disturbAudioSliders(w);

    SeenBox seen;
    // The answer must exist before OpenMedia, because a modal box would otherwise block the call.
    // answered() is read before the answer is deleted.
    ModalAnswer *answer = answerMessageBox(seen);
    OpenMedia(address);
    const bool answered = answer->answered();
    delete answer;

    // The sliders are reset for every row, even those where nothing reaches the player.
    verifyAudioSlidersReset(w);
    QCOMPARE(answered, message);
    if (message) {
        QCOMPARE(seen.text, QStringLiteral("对不起，您要播放的媒体文件不存在！请重新打开或指定地址！"));
        QCOMPARE(seen.title, QStringLiteral("Veko播放器："));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Each start gives the address to the player and records it on top of
    // the history.
    QCOMPARE(w->播放器->URL(), starts > 0 ? address : QString());
    // For example, with starts 1 entry 1 holds the address and entry 2 is empty; with starts 2
    // both entries hold it.
    for (int n = 1; n <= 2; ++n)
        QCOMPARE(history(n), n <= starts ? address : QString());
    // An address that never reaches the player leaves no status record of any kind.
    if (starts == 0)
        QVERIFY(rec.records().isEmpty());
    int changes = 0;
    // Each start produces exactly one PlaylistChanging open state, so the count equals starts.
    for (const StatusRecord &r : rec.of(StatusRecord::OpenState))
        changes += r.state == wmposPlaylistChanging;
    QCOMPARE(changes, starts);
    QCOMPARE(openlist(), folder == QStringLiteral("-") ? QStringLiteral("/before") : folder);

    if (plays) {
        QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
        QCOMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
        QCOMPARE(State.DurationSeconds, 20);
        ClickStop();
    } else {
        // Nothing that was given plays.
        QTest::qWait(500);
        QVERIFY(!rec.sawPlayState(wmppsPlaying));
    }
}

void TestOpenMedia::historyTagKeepsAddressOut()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    // The address still reaches the player; only the history is skipped.
    OpenMedia(clip, NoHistoryTag);
    QCOMPARE(w->播放器->URL(), clip);
    QCOMPARE(history(1), QString());
    // A local entry still updates the folder.
    QCOMPARE(openlist(), m_media->path());
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));

    // Any other text keeps it out as well; the empty text lets it in.
    OpenMedia(clip, QStringLiteral("x"));
    QCOMPARE(history(1), QString());
    // An empty tag is the only value that records the address.
    OpenMedia(clip, QString());
    QCOMPARE(history(1), clip);
    ClickStop();
}

void TestOpenMedia::rememberOpenFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    // A drive root drops its backslash ("C:"), whereas the Unix root keeps its slash ("/").
    QTest::newRow("drive root") << "C:\\clip.avi"
                                << "C:";
    QTest::newRow("drive folder") << "D:\\films\\new\\clip.avi"
                                  << "D:\\films\\new";
    QTest::newRow("local folder") << "/home/user/films/clip.avi"
                                  << "/home/user/films";
    QTest::newRow("root") << "/clip.avi"
                          << "/";
    // The path is "/home/a\b/clip.avi". The last separator is the '/', so the backslash before it
    // stays inside the folder.
    QTest::newRow("mixed separators") << "/home/a\\b/clip.avi"
                                      << "/home/a\\b";
    // A backslash counts as a separator when it comes last.
    QTest::newRow("backslash last") << "/home/a/b\\clip.avi"
                                    << "/home/a/b";
    QTest::newRow("chinese names") << "/视频/电影/片.avi"
                                   << "/视频/电影";
    // With no separator at all, the remembered folder is empty.
    QTest::newRow("no separator") << "clip.avi"
                                  << "";
}

void TestOpenMedia::rememberOpenFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    ProgramFixture fixture;
    // The comment line and the filter key must come through byte for byte, CRLF endings included.
    // Only the Openlist value may change.
    fixture.writeConfig("; kept\r\n[Program]\r\nfilter=*.avi\r\nOpenlist=old\r\n");
    fixture.start();
    RememberOpenFolder(path);
    QCOMPARE(openlist(), folder);
    // The rest of the file stays as it was.
    QCOMPARE(ReadSetting(QStringLiteral("Program"), QStringLiteral("filter")), QStringLiteral("*.avi"));
    QVERIFY(fixture.readConfig().startsWith("; kept\r\n[Program]\r\nfilter=*.avi\r\n"));
}

void TestOpenMedia::dialogTakesFilterAndFolder()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    QVERIFY(QDir(m_media->path()).mkdir(QStringLiteral("more")));
    const QString second = writeClip(m_media->filePath(QStringLiteral("more/second.wav")));
    ProgramFixture fixture;
    // The pipe-separated filter is read as description|patterns pairs. The check below shows ';'
    // turned into a space and "*.*" turned into "*".
    fixture.writeConfig(QStringLiteral("[Program]\r\nfilter=媒体文件|*.wav;*.y4m|所有文件|*.*\r\nOpenlist=%1\r\n")
                            .arg(m_media->path())
                            .toUtf8());
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    disturbAudioSliders(w);

    QString shownFolder;
    QStringList shownFilters;
    auto choose = [&](const QString &file) {
        return new ModalAnswer(
            ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")), [&, file](QWidget *d) {
                auto *dialog = static_cast<QFileDialog *>(d);
                shownFolder = dialog->directory().absolutePath();
                shownFilters = dialog->nameFilters();
                typeAndConfirm(dialog, file);
            });
    };
    // Resetting the pointer later destroys the previous answer before the next one is armed.
    std::unique_ptr<ModalAnswer> answer(choose(clip));
    OpenMedia();
    QVERIFY(answer->answered());
    QCOMPARE(shownFolder, m_media->path());
    QCOMPARE(shownFilters, (QStringList{QStringLiteral("媒体文件 (*.wav *.y4m)"), QStringLiteral("所有文件 (*)")}));
    verifyAudioSlidersReset(w);
    QCOMPARE(openlist(), m_media->path());
    QCOMPARE(w->播放器->URL(), clip);
    QCOMPARE(history(1), clip);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));

    // The next dialog starts where the last file came from.
    answer.reset(choose(second));
    OpenMedia();
    QVERIFY(answer->answered());
    // The second dialog still opens in the media folder. Openlist only moves to "more" once the
    // second file is chosen.
    QCOMPARE(shownFolder, m_media->path());
    QCOMPARE(openlist(), m_media->filePath(QStringLiteral("more")));
    QCOMPARE(history(1), second);
    QCOMPARE(history(2), clip);

    // This third dialog is only looked at and then cancelled. It has to open in "more", taken from
    // the previous choice.
    answer.reset(new ModalAnswer(ModalAnswer::ofType<QFileDialog>(), [&](QWidget *d) {
        shownFolder = static_cast<QFileDialog *>(d)->directory().absolutePath();
        static_cast<QFileDialog *>(d)->reject();
    }));
    OpenMedia();
    QVERIFY(answer->answered());
    QCOMPARE(shownFolder, m_media->filePath(QStringLiteral("more")));
    ClickStop();
}

void TestOpenMedia::dialogWithoutSettings()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    QString shownFolder;
    QStringList shownFilters;
    std::unique_ptr<ModalAnswer> answer(new ModalAnswer(ModalAnswer::ofType<QFileDialog>(), [&](QWidget *d) {
        auto *dialog = static_cast<QFileDialog *>(d);
        shownFolder = dialog->directory().absolutePath();
        shownFilters = dialog->nameFilters();
        typeAndConfirm(dialog, clip);
    }));
    OpenMedia();
    QVERIFY(answer->answered());
    // With no settings file, the dialog is given neither a filter nor a folder.
    QCOMPARE(w->打开对话框->filter, QString());
    QCOMPARE(w->打开对话框->initialFolder, QString());
    // No folder: the dialog starts in the current one; no filter: every file.
    QCOMPARE(shownFolder, QDir::currentPath());
    QCOMPARE(shownFilters, QStringList{QStringLiteral("All Files (*)")});
    QCOMPARE(openlist(), m_media->path());
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    ClickStop();
}

void TestOpenMedia::dialogCancelledDoesNothing()
{
    ProgramFixture fixture;
    fixture.writeConfig("[Program]\r\nfilter=*.wav\r\n");
    MainWindow *w = fixture.start();
    disturbAudioSliders(w);
    // The file's bytes are captured so the test can show that a cancelled dialog writes nothing at
    // all.
    const QByteArray before = fixture.readConfig();
    std::unique_ptr<ModalAnswer> answer(new ModalAnswer(
        ModalAnswer::ofType<QFileDialog>(), [](QWidget *d) { static_cast<QFileDialog *>(d)->reject(); }));
    OpenMedia();
    QVERIFY(answer->answered());
    QCOMPARE(w->滑块条_音量->value(), 3);
    QCOMPARE(w->滑块条_声道->value(), 17);
    // These are the values from disturbAudioSliders, untouched because a cancelled dialog resets
    // nothing.
    QCOMPARE(State.PlayerSettings->volume(), 30);
    QCOMPARE(State.PlayerSettings->balance(), 70);
    QCOMPARE(w->播放器->URL(), QString());
    QCOMPARE(fixture.readConfig(), before);
}

void TestOpenMedia::dialogWithHistoryTag()
{
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    std::unique_ptr<ModalAnswer> answer(
        new ModalAnswer(ModalAnswer::ofType<QFileDialog>(), [&](QWidget *d) { typeAndConfirm(d, clip); }));
    // An empty address opens the dialog, and the tag still keeps the chosen file out of the
    // history.
    OpenMedia(QString(), NoHistoryTag);
    QVERIFY(answer->answered());
    QCOMPARE(w->播放器->URL(), clip);
    QCOMPARE(history(1), QString());
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    ClickStop();
}

void TestOpenMedia::openButtonAndMenuItemOpenTheDialog_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("button 打开") << false;
    QTest::newRow("menu item 播放文件(&O)") << true;
}

void TestOpenMedia::openButtonAndMenuItemOpenTheDialog()
{
    QFETCH(bool, menu);
    const QString clip = writeClip(m_media->filePath(QStringLiteral("clip.wav")));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    disturbAudioSliders(w);
    std::unique_ptr<ModalAnswer> answer(
        new ModalAnswer(ModalAnswer::ofType<QFileDialog>(QStringLiteral("打开对话框窗口")),
            [&](QWidget *d) { typeAndConfirm(d, clip); }));
    if (menu) {
        // The item is looked up by its text without the accelerator, then its full text is
        // checked.
        QAction *item = w->menuItem(QStringLiteral("播放文件"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("播放文件(&O)"));
        ProgramFixture::choose(item);
    } else {
        QTest::mouseClick(w->按钮_打开, Qt::LeftButton);
    }
    QVERIFY(answer->answered());
    verifyAudioSlidersReset(w);
    QCOMPARE(w->播放器->URL(), clip);
    QCOMPARE(history(1), clip);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, kOpenTimeout));
    ClickStop();
}

void TestOpenMedia::playButtonWithNothingLoaded()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    // Before any open, the program holds no current media.
    QVERIFY(!State.CurrentMedia);
    QTest::mouseClick(w->按钮_播放, Qt::LeftButton);
    // The media cell is taken afresh; the player has nothing to play.
    QVERIFY(State.CurrentMedia);
    QCOMPARE(State.CurrentMedia->getItemInfo(QStringLiteral("Duration")), QString());
    // The 300 ms wait lets a wrongly started playback show up before the test asserts that none
    // did.
    QTest::qWait(300);
    QVERIFY(!rec.sawPlayState(wmppsPlaying));
    QCOMPARE(w->播放器->URL(), QString());
}

QTEST_MAIN(TestOpenMedia)
#include "tst_openmedia.moc"
