// The skin menu: skin files of the run directory's skin folder are listed
// under "更换皮肤" at start-up and applied when chosen.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <memory>

#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "shell/ProgramState.h"
#include "skins/Skins.h"
#include "ui/MainWindow.h"

namespace {

// Every test writes its skins here, in the run directory's "skin" folder; blueIsListedAndApplied
// checks that the program records the same path as its skin folder.
QString skinFolder(const ProgramFixture &fixture)
{
    return fixture.runDir() + QStringLiteral("/skin");
}

// Missing parent folders are created first, so a skin can go into a folder the fixture has not
// made yet. The result is false if the file cannot be opened or if fewer bytes are written than
// given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A distinct, valid sheet for each skin, so the sheet applied tells which
// file it came from.
QByteArray sheetFor(const QString &fileName)
{
    return QStringLiteral("/* %1 */\nQLabel#标签_状态 { color: #00ff00; }\n").arg(fileName).toUtf8();
}

// The sheet is stored under the same file name it carries in its comment.
bool writeSkin(const ProgramFixture &fixture, const QString &fileName)
{
    return writeFile(skinFolder(fixture) + u'/' + fileName, sheetFor(fileName));
}

// The skin files in the order the file system returns them.
QStringList searchOrder(const QString &folder)
{
    // QDir::Unsorted keeps the file system's order, which the tests compare slot by slot with the
    // menu. Only regular files matching "*.she" count, so a folder named "folder.she" is left out.
    return QDir(folder).entryList({QStringLiteral("*.she")}, QDir::Files, QDir::Unsorted);
}

// Hidden slots of 皮肤 carry empty text, so only visible items are collected. The result holds just
// the listed skins, in slot order.
QStringList visibleCaptions(MainWindow *w)
{
    QStringList captions;
    for (QAction *item : w->皮肤)
        if (item->isVisible())
            captions << item->text();
    return captions;
}

// What a missing-skin message showed.
struct Message {
    // shown stays false unless a message box was answered while the handler lived; the other
    // fields keep their defaults in that case.
    bool shown = false;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::Information;
    // buttons counts the box's standard buttons; removedSkinGivesTheMessage expects exactly 1.
    int buttons = 0;
};

// Answers a message box for as long as the returned object lives.
std::unique_ptr<ModalAnswer> answerMessage(Message *seen)
{
    // The lambda holds seen by pointer, so the Message must outlive the returned object.
    return std::make_unique<ModalAnswer>(ModalAnswer::ofType<QMessageBox>(), [seen](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        seen->shown = true;
        seen->text = box->text();
        seen->title = box->windowTitle();
        seen->icon = box->icon();
        seen->buttons = int(box->buttons().size());
        // Every field is read before accept() closes the box.
        box->accept();
    });
}

} // namespace

class TestSkins : public QObject {
    Q_OBJECT
private slots:
    // Clearing the application sheet after each test keeps one test's skin out of the next. Many
    // checks start by expecting an empty sheet.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void listsFilesInSearchOrder_data();
    void listsFilesInSearchOrder();
    void eachItemAppliesItsOwnFile();
    void blueIsListedAndApplied();
    void removedSkinGivesTheMessage();
    void noFolderNoItemNoMessage();
    void innerDotNameIsListedAndAppliedExactly_data();
    void innerDotNameIsListedAndAppliedExactly();
    void displayName_data();
    void displayName();
    void unparsableSkinKeepsTheLook();
    void relativePictureResolvesBesideTheSkin();
    void emptyOrAbsentPathDoesNothing();
    void tenThousandFilesStartFine();
};

void TestSkins::listsFilesInSearchOrder_data()
{
    QTest::addColumn<int>("files");
    // The rows straddle the nine menu slots: twelve overflows them, nine fills them exactly, and
    // three and one leave slots hidden.
    QTest::newRow("twelve") << 12;
    QTest::newRow("nine") << 9;
    QTest::newRow("three") << 3;
    QTest::newRow("one") << 1;
}

void TestSkins::listsFilesInSearchOrder()
{
    QFETCH(int, files);
    ProgramFixture fixture;
    for (int i = 1; i <= files; ++i)
        QVERIFY(writeSkin(fixture, QStringLiteral("皮肤%1.she").arg(i)));
    // Files of other kinds and folders are not skins.
    QVERIFY(writeFile(skinFolder(fixture) + QStringLiteral("/readme.txt"), "x"));
    // readme.txt and this folder must both be skipped; order.size() equal to files shows that
    // searchOrder filtered them out.
    QVERIFY(QDir(skinFolder(fixture)).mkdir(QStringLiteral("folder.she")));

    MainWindow *w = fixture.start();
    const QStringList order = searchOrder(skinFolder(fixture));
    QCOMPARE(order.size(), files);
    // Only nine slots exist. With 12 files, 9 are listed; with 3 files, 3 are listed and slots 4
    // to 9 must be hidden with empty text.
    const int listed = qMin(files, 9);
    for (int k = 0; k < 9; ++k) {
        QAction *item = w->皮肤[k];
        if (k < listed) {
            QVERIFY(item->isVisible());
            QCOMPARE(item->text(), SkinDisplayName(order[k]));
        } else {
            QVERIFY2(!item->isVisible(), qPrintable(item->text()));
            QCOMPARE(item->text(), QString());
        }
        // No slot shows a check mark, whether listed or hidden.
        QVERIFY(!item->isChecked());
    }
    // The skins beyond the ninth are not reachable.
    for (int k = 9; k < files; ++k)
        QVERIFY(!visibleCaptions(w).contains(SkinDisplayName(order[k])));
    // No skin is applied at start-up.
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestSkins::eachItemAppliesItsOwnFile()
{
    ProgramFixture fixture;
    for (int i = 1; i <= 12; ++i)
        QVERIFY(writeSkin(fixture, QStringLiteral("S%1.she").arg(i)));
    MainWindow *w = fixture.start();
    const QStringList order = searchOrder(skinFolder(fixture));
    // The ninth item works exactly as the first eight; choosing an item
    // again, after another, applies it again.
    for (int k : {9, 1, 5, 9}) {
        // k counts from 1. The sequence 9, 1, 5, 9 tests the last slot, then re-applies it after
        // others have replaced it. Each round compares the sheet with the file at the same
        // position in search order.
        ProgramFixture::choose(w->皮肤[k - 1]);
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheetFor(order[k - 1])));
        QVERIFY(!w->皮肤[k - 1]->isChecked());
    }
}

void TestSkins::blueIsListedAndApplied()
{
    ProgramFixture fixture;
    // A blue background with white text; the pixel test below expects the pure blue.
    const QByteArray blue = "QLabel#标签_状态 { background-color: #0000ff; color: #ffffff; }\n";
    QVERIFY(writeFile(skinFolder(fixture) + QStringLiteral("/Blue.she"), blue));
    MainWindow *w = fixture.start();
    QCOMPARE(visibleCaptions(w), QStringList{QStringLiteral("Blue")});
    // The skin folder recorded in the program state is the run directory's "skin" folder.
    QCOMPARE(State.SkinFolder, fixture.runDir() + QStringLiteral("/skin"));

    Message seen;
    const auto answer = answerMessage(&seen);
    ProgramFixture::choose(w->皮肤[0]);
    QVERIFY(!seen.shown);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(blue));
    // The main window has taken it.
    w->标签_状态->setText(QString());
    const QImage status = w->标签_状态->grab().toImage();
    QCOMPARE(status.pixelColor(status.width() / 2, status.height() / 2), QColor(0, 0, 255));
}

void TestSkins::removedSkinGivesTheMessage()
{
    ProgramFixture fixture;
    QVERIFY(writeSkin(fixture, QStringLiteral("Gone.she")));
    QVERIFY(writeSkin(fixture, QStringLiteral("Kept.she")));
    MainWindow *w = fixture.start();
    QAction *gone = nullptr;
    QAction *kept = nullptr;
    for (QAction *item : w->皮肤) {
        if (item->text() == QStringLiteral("Gone"))
            gone = item;
        if (item->text() == QStringLiteral("Kept"))
            kept = item;
    }
    QVERIFY(gone && kept);
    // Applying Kept first gives a non-empty sheet, so the test can see that the failed choice
    // leaves it untouched.
    ProgramFixture::choose(kept);
    const QString before = qApp->styleSheet();
    QVERIFY(!before.isEmpty());

    QVERIFY(QFile::remove(skinFolder(fixture) + QStringLiteral("/Gone.she")));
    // Deleting the file does not remove its item, so the stale item can still be chosen.
    QVERIFY(gone->isVisible()); // the menu is built once per run
    Message seen;
    const auto answer = answerMessage(&seen);
    ProgramFixture::choose(gone);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QStringLiteral("指定的皮肤文件不存在！"));
    // The message has no title, no icon and one button, and Kept's sheet stays applied.
    QCOMPARE(seen.title, QString());
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, 1);
    QCOMPARE(qApp->styleSheet(), before);
}

void TestSkins::noFolderNoItemNoMessage()
{
    ProgramFixture fixture;
    // The fixture creates no skin folder of its own, so this run starts without one.
    QVERIFY(!QFileInfo::exists(skinFolder(fixture)));
    Message seen;
    const auto answer = answerMessage(&seen);
    MainWindow *w = fixture.start();
    QTest::qWait(50);
    QVERIFY(!seen.shown);
    QVERIFY(visibleCaptions(w).isEmpty());
    QVERIFY(qApp->styleSheet().isEmpty());

    // An empty folder, or one without "*.she" files, likewise.
    fixture.stop();
    QVERIFY(writeFile(skinFolder(fixture) + QStringLiteral("/Blue.SKIN"), "x"));
    w = fixture.start();
    QVERIFY(visibleCaptions(w).isEmpty());
    QVERIFY(!seen.shown);
}

void TestSkins::innerDotNameIsListedAndAppliedExactly_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("caption");
    // Only the final ".she" is dropped from a caption. An item applies its own file even beside a
    // file named after its first part, "my.she".
    QTest::newRow("alone") << QStringList{QStringLiteral("my.blue.she")} << "my.blue.she"
                           << "my.blue";
    QTest::newRow("beside a skin named after its first part")
        << QStringList{QStringLiteral("my.blue.she"), QStringLiteral("my.she")} << "my.blue.she"
        << "my.blue";
    QTest::newRow("the shorter name still applies its own file")
        << QStringList{QStringLiteral("my.blue.she"), QStringLiteral("my.she")} << "my.she"
        << "my";
    QTest::newRow("several dots") << QStringList{QStringLiteral("a.b.c.d.she")} << "a.b.c.d.she"
                                  << "a.b.c.d";
    // "Ocean.she.she" keeps one ".she" in its caption.
    QTest::newRow("double extension") << QStringList{QStringLiteral("Ocean.she.she")} << "Ocean.she.she"
                                      << "Ocean.she";
}

void TestSkins::innerDotNameIsListedAndAppliedExactly()
{
    QFETCH(QStringList, files);
    QFETCH(QString, chosen);
    QFETCH(QString, caption);
    ProgramFixture fixture;
    for (const QString &f : files)
        QVERIFY(writeSkin(fixture, f));
    MainWindow *w = fixture.start();
    QAction *item = nullptr;
    for (QAction *candidate : w->皮肤)
        if (candidate->isVisible() && candidate->text() == caption)
            item = candidate;
    QVERIFY2(item, qPrintable(visibleCaptions(w).join(u',')));

    Message seen;
    const auto answer = answerMessage(&seen);
    ProgramFixture::choose(item);
    QVERIFY(!seen.shown);
    // The sheet's leading comment names the file, which tells "my.she" apart from "my.blue.she".
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheetFor(chosen)));
}

void TestSkins::displayName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::newRow("Blue.she") << "Blue.she"
                              << "Blue";
    QTest::newRow("blue.she") << "blue.she"
                              << "blue";
    QTest::newRow("my.blue.she") << "my.blue.she"
                                 << "my.blue";
    QTest::newRow("Chinese") << "青玉.she"
                             << "青玉";
    QTest::newRow("blanks") << "Deep Sea (2).she"
                            << "Deep Sea (2)";
}

void TestSkins::displayName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QCOMPARE(SkinDisplayName(fileName), name);
}

void TestSkins::unparsableSkinKeepsTheLook()
{
    ProgramFixture fixture;
    QVERIFY(writeSkin(fixture, QStringLiteral("Good.she")));
    // The brace is never closed, so Qt cannot parse this sheet.
    QVERIFY(writeFile(skinFolder(fixture) + QStringLiteral("/Broken.she"), "QLabel { color: red; "));
    MainWindow *w = fixture.start();
    QAction *good = nullptr;
    QAction *broken = nullptr;
    for (QAction *item : w->皮肤) {
        if (item->text() == QStringLiteral("Good"))
            good = item;
        if (item->text() == QStringLiteral("Broken"))
            broken = item;
    }
    QVERIFY(good && broken);
    Message seen;
    const auto answer = answerMessage(&seen);
    ProgramFixture::choose(broken);
    // Choosing Broken first leaves the sheet empty. Choosing Good and then Broken again leaves
    // Good's sheet in place.
    QVERIFY(qApp->styleSheet().isEmpty());
    ProgramFixture::choose(good);
    ProgramFixture::choose(broken);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheetFor(QStringLiteral("Good.she"))));
    // The engine's failure is not reported to the user.
    QVERIFY(!seen.shown);
}

void TestSkins::relativePictureResolvesBesideTheSkin()
{
    ProgramFixture fixture;
    // An 8x8 orange picture sits in a subfolder whose name, like the file's, holds blanks and
    // parentheses. The sheet refers to it by a relative, quoted path.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(255, 128, 0));
    QVERIFY(QDir().mkpath(skinFolder(fixture) + QStringLiteral("/Pic (1)")));
    QVERIFY(picture.save(skinFolder(fixture) + QStringLiteral("/Pic (1)/back ground.png"), "PNG"));
    QVERIFY(writeFile(skinFolder(fixture) + QStringLiteral("/Pic.she"),
        "QLabel#标签_状态 { background-image: url(\"Pic (1)/back ground.png\"); }"));
    MainWindow *w = fixture.start();
    QCOMPARE(w->皮肤[0]->text(), QStringLiteral("Pic"));
    ProgramFixture::choose(w->皮肤[0]);
    // The applied sheet holds the path under the skin folder, not the relative one written in the
    // file.
    QVERIFY(qApp->styleSheet().contains(skinFolder(fixture) + QStringLiteral("/Pic (1)/back ground.png")));
    w->标签_状态->setText(QString());
    const QImage status = w->标签_状态->grab().toImage();
    // The label's centre pixel has the picture's colour, so the picture was found and drawn behind
    // the cleared label.
    QCOMPARE(status.pixelColor(status.width() / 2, status.height() / 2), QColor(255, 128, 0));
}

void TestSkins::emptyOrAbsentPathDoesNothing()
{
    ProgramFixture fixture;
    fixture.start();
    Message seen;
    const auto answer = answerMessage(&seen);
    // ApplySkin called with no argument and with an empty string must neither show a message nor
    // set a sheet. The wait gives a late message time to appear.
    ApplySkin();
    ApplySkin(QString());
    QTest::qWait(50);
    QVERIFY(!seen.shown);
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestSkins::tenThousandFilesStartFine()
{
    ProgramFixture fixture;
    QVERIFY(QDir().mkpath(skinFolder(fixture)));
    // The names are zero-padded to five digits, skin00000 to skin09999. The files are left empty,
    // since only their names are checked.
    for (int i = 0; i < 10000; ++i) {
        QFile f(skinFolder(fixture) + QStringLiteral("/skin%1.she").arg(i, 5, 10, QChar(u'0')));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    MainWindow *w = fixture.start();
    QVERIFY(w->isVisible());
    const QStringList captions = visibleCaptions(w);
    // Exactly nine captions are shown, all different. Each caption plus ".she" must name a file in
    // the skin folder.
    QCOMPARE(captions.size(), 9);
    QCOMPARE(QSet<QString>(captions.cbegin(), captions.cend()).size(), 9);
    for (const QString &c : captions)
        QVERIFY2(QFileInfo::exists(skinFolder(fixture) + u'/' + c + QStringLiteral(".she")), qPrintable(c));
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
