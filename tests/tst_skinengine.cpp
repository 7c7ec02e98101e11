// The skin engine: a skin file's text becomes the application's style sheet,
// url() references are found beside the skin, and a sheet Qt cannot parse
// leaves the look as it was.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/SkinEngine.h"

namespace {

// Creates any missing parent folders and truncates an existing file; fails on an open error or a
// short write.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A 16x16 picture in a single colour, saved as PNG whatever the file extension.
bool writePicture(const QString &path, const QColor &colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// grab renders the widget with the application style sheet even though it is never shown; for the
// 40x20 labels used here the pixel read is (20, 10).
QColor centreColour(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Near the top-left corner, clear of any text.
QColor cornerColour(QWidget *w)
{
    return w->grab().toImage().pixelColor(3, 3);
}

// Green only for a label whose object name is "probe", so the tests can see from that label
// whether this sheet is in force.
const QByteArray kGoodSheet = "QLabel#probe { background-color: #00ff00; }";

} // namespace

class TestSkinEngine : public QObject {
    Q_OBJECT
private slots:
    // Clears the application sheet after each test, so no skin carries over into the next one.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void resolvesUrls_data();
    void resolvesUrls();
    void appliesSheetToTheWholeApplication();
    void dialogsOpenedLaterTakeTheSheet();
    void byteOrderMarkIsNotPartOfTheSheet();
    void unparsableSheetLeavesTheLook_data();
    void unparsableSheetLeavesTheLook();
    void missingOrFolderIsUnreadable();
    void picturesResolveAgainstTheSkinFolder_data();
    void picturesResolveAgainstTheSkinFolder();
    void emptySheetReturnsToTheOrdinaryLook();
};

// Relative names in url() become absolute paths under the folder, always written in double quotes,
// whatever quoting the sheet used; names already absolute, resources and addresses stay exactly as
// written.
void TestSkinEngine::resolvesUrls_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    const QString f = QStringLiteral("/opt/veko/skin");
    QTest::newRow("unquoted") << f << "a { image: url(img/x.png); }"
                              << "a { image: url(\"/opt/veko/skin/img/x.png\"); }";
    QTest::newRow("double quotes") << f << "a { image: url(\"x.png\") }"
                                   << "a { image: url(\"/opt/veko/skin/x.png\") }";
    QTest::newRow("single quotes") << f << "a { image: url('x.png') }"
                                   << "a { image: url(\"/opt/veko/skin/x.png\") }";
    QTest::newRow("blanks inside the parentheses") << f << "url(  x.png  )"
                                                   << "url(\"/opt/veko/skin/x.png\")";
    QTest::newRow("spaces and parentheses in a quoted name") << f << "url(\"my pic (1).png\")"
                                                             << "url(\"/opt/veko/skin/my pic (1).png\")";
    // An escaped quote stays escaped inside the new double quotes, while an escaped blank in an
    // unquoted name is written as a plain blank.
    QTest::newRow("escaped quote") << f << "url(\"a\\\"b.png\")"
                                   << "url(\"/opt/veko/skin/a\\\"b.png\")";
    QTest::newRow("escaped blank, unquoted") << f << "url(a\\ b.png)"
                                             << "url(\"/opt/veko/skin/a b.png\")";
    // The joined path is cleaned: "/opt/veko/skin" plus "../shared/x.png" gives
    // "/opt/veko/shared/x.png".
    QTest::newRow("parent folder") << f << "url(../shared/x.png)"
                                   << "url(\"/opt/veko/shared/x.png\")";
    QTest::newRow("Chinese name") << f << "url(图片/背景.png)"
                                  << "url(\"/opt/veko/skin/图片/背景.png\")";
    QTest::newRow("absolute path kept") << f << "url(/usr/share/x.png)"
                                        << "url(/usr/share/x.png)";
    QTest::newRow("resource kept") << f << "url(:/ui/about.gif)"
                                   << "url(:/ui/about.gif)";
    QTest::newRow("data address kept") << f << "url(data:image/png;base64,iVBORw0KGgo=)"
                                       << "url(data:image/png;base64,iVBORw0KGgo=)";
    QTest::newRow("file address kept") << f << "url('file:///tmp/x.png')"
                                       << "url('file:///tmp/x.png')";
    QTest::newRow("web address kept") << f << "url(\"https://host.example/x.png\")"
                                      << "url(\"https://host.example/x.png\")";
    // Text inside comments and strings is left alone, and only a lower-case url( standing as a
    // whole name is rewritten.
    QTest::newRow("url( inside a comment") << f << "/* url(x.png) */ a {}"
                                           << "/* url(x.png) */ a {}";
    QTest::newRow("url( inside a string") << f << "a { font-family: \"url(x.png)\"; }"
                                          << "a { font-family: \"url(x.png)\"; }";
    QTest::newRow("longer function name") << f << "a { x: myurl(x.png); }"
                                          << "a { x: myurl(x.png); }";
    QTest::newRow("upper case is not Qt's url(") << f << "URL(x.png)"
                                                 << "URL(x.png)";
    // An empty or unterminated url( is kept untouched rather than resolved.
    QTest::newRow("empty url( kept") << f << "url()"
                                     << "url()";
    QTest::newRow("unterminated kept") << f << "a { image: url(x.png"
                                       << "a { image: url(x.png";
    QTest::newRow("several") << f << "a{b:url(1.png)}c{d:url(\"2.png\")}"
                             << "a{b:url(\"/opt/veko/skin/1.png\")}c{d:url(\"/opt/veko/skin/2.png\")}";
    // Quotes in the folder become \" and a backslash is doubled, so the folder cannot end the
    // double-quoted string early.
    QTest::newRow("folder with a quote, blanks and parentheses") << "/tmp/my \"skins\" (2)"
                                                                 << "url(x.png)"
                                                                 << "url(\"/tmp/my \\\"skins\\\" (2)/x.png\")";
    QTest::newRow("folder with a backslash") << "/tmp/a\\b"
                                             << "url(x.png)"
                                             << "url(\"/tmp/a\\\\b/x.png\")";
}

// A pure text transformation: no files are read, so the folders need not exist.
void TestSkinEngine::resolvesUrls()
{
    QFETCH(QString, folder);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QCOMPARE(ResolveSheetUrls(sheet, folder), expected);
}

void TestSkinEngine::appliesSheetToTheWholeApplication()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Green.she"));
    QVERIFY(writeFile(path, kGoodSheet));
    QLabel label;
    label.setObjectName(QStringLiteral("probe"));
    label.resize(40, 20);
    // The second argument is left empty in every call here; the file's text becomes the
    // application sheet exactly as written.
    QCOMPARE(AttachSkin(path, QString()), SkinResult::Applied);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kGoodSheet));
    QCOMPARE(centreColour(&label), QColor(0, 255, 0));
    // Applying again, or another skin, simply replaces the sheet.
    const QString other = dir.filePath(QStringLiteral("Red.she"));
    QVERIFY(writeFile(other, "QLabel#probe { background-color: #ff0000; }"));
    QCOMPARE(AttachSkin(other, QString()), SkinResult::Applied);
    QCOMPARE(centreColour(&label), QColor(255, 0, 0));
    QCOMPARE(AttachSkin(path, QString()), SkinResult::Applied);
    QCOMPARE(centreColour(&label), QColor(0, 255, 0));
}

// The message box is built only after the skin is applied, so its buttons take their look from the
// application sheet; with no border, the padding leaves a corner that shows only the background.
void TestSkinEngine::dialogsOpenedLaterTakeTheSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Buttons.she"));
    QVERIFY(
        writeFile(path, "QMessageBox QPushButton { background-color: #0000ff; border: none; padding: 10px 20px; }"));
    QCOMPARE(AttachSkin(path, QString()), SkinResult::Applied);
    QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("文字"), QMessageBox::Ok);
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    QVERIFY(ok);
    ok->resize(80, 24);
    QCOMPARE(cornerColour(ok), QColor(0, 0, 255));
}

void TestSkinEngine::byteOrderMarkIsNotPartOfTheSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bom.she"));
    // The UTF-8 byte order mark must be dropped, so the stored sheet equals the text without it.
    QVERIFY(writeFile(path, "\xEF\xBB\xBF" + kGoodSheet));
    QCOMPARE(AttachSkin(path, QString()), SkinResult::Applied);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kGoodSheet));
}

// Every row must be refused as a whole; "rules before an error" shows that a valid leading rule is
// not applied on its own.
void TestSkinEngine::unparsableSheetLeavesTheLook_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("garbage %%% ###");
    QTest::newRow("missing closing brace") << QByteArray("QLabel#probe { background-color: #ff0000;");
    QTest::newRow("missing opening brace") << QByteArray("QLabel#probe background-color: #ff0000; }");
    QTest::newRow("bare declarations") << QByteArray("background-color: #ff0000;");
    QTest::newRow("unterminated comment") << QByteArray("QLabel#probe { background-color: #ff0000; } /* open");
    QTest::newRow("stray braces") << QByteArray("QLabel#probe { background-color: #ff0000; } }}");
    QTest::newRow("rules before an error")
        << QByteArray("QLabel#probe { background-color: #ff0000; } QLabel { color: #ff0000; ");
    QTest::newRow("not UTF-8") << QByteArray("QLabel#probe { background-color: #ff0000; } \xff\xfe\x80");
    // The length is given explicitly because the content holds zero bytes, which would otherwise
    // end the text early.
    QTest::newRow("binary skin of another engine") << QByteArray("\x00\x01\x02\x03SKIN\x00\xff\x10", 11);
    QTest::newRow("name of another file") << QByteArray("file:///dev/null");
}

void TestSkinEngine::unparsableSheetLeavesTheLook()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Green.she"));
    const QString bad = dir.filePath(QStringLiteral("Bad.she"));
    QVERIFY(writeFile(good, kGoodSheet));
    QVERIFY(writeFile(bad, content));
    QLabel label;
    label.setObjectName(QStringLiteral("probe"));
    label.resize(40, 20);
    label.ensurePolished();

    QCOMPARE(AttachSkin(good, QString()), SkinResult::Applied);
    // A refused sheet leaves the previous skin installed, both in the stored text and on screen.
    QCOMPARE(AttachSkin(bad, QString()), SkinResult::NotAStyleSheet);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kGoodSheet));
    QCOMPARE(centreColour(&label), QColor(0, 255, 0));

    // With no skin applied before, the ordinary look stays.
    qApp->setStyleSheet(QString());
    const QColor ordinary = centreColour(&label);
    QCOMPARE(AttachSkin(bad, QString()), SkinResult::NotAStyleSheet);
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(centreColour(&label), ordinary);
}

// A missing file, a folder and an empty path all count as unreadable, and none of them touches the
// application sheet.
void TestSkinEngine::missingOrFolderIsUnreadable()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Folder.she")));
    QCOMPARE(AttachSkin(dir.filePath(QStringLiteral("Missing.she")), QString()), SkinResult::FileUnreadable);
    QCOMPARE(AttachSkin(dir.filePath(QStringLiteral("Folder.she")), QString()), SkinResult::FileUnreadable);
    QCOMPARE(AttachSkin(QString(), QString()), SkinResult::FileUnreadable);
    QVERIFY(qApp->styleSheet().isEmpty());
}

// Each row puts a picture under a named folder and refers to it from a skin file in that same
// folder.
void TestSkinEngine::picturesResolveAgainstTheSkinFolder_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("reference");
    QTest::newRow("plain") << "skin"
                           << "img/dot.png"
                           << "url(img/dot.png)";
    QTest::newRow("quoted name with blanks and parentheses") << "skin"
                                                             << "img/my dot (1).png"
                                                             << "url(\"img/my dot (1).png\")";
    QTest::newRow("folder with blanks, parentheses and a quote") << "my \"skins\" (2)"
                                                                 << "img/dot.png"
                                                                 << "url('img/dot.png')";
    QTest::newRow("Chinese names") << "皮肤"
                                   << "图片/点.png"
                                   << "url(图片/点.png)";
}

void TestSkinEngine::picturesResolveAgainstTheSkinFolder()
{
    QFETCH(QString, folderName);
    QFETCH(QString, picture);
    QFETCH(QString, reference);
    QTemporaryDir dir;
    const QString folder = dir.filePath(folderName);
    // Magenta is used, so the label's centre shows whether the picture was actually found.
    QVERIFY(writePicture(folder + u'/' + picture, QColor(255, 0, 255)));
    const QString path = folder + QStringLiteral("/Pic.she");
    QVERIFY(writeFile(path, QStringLiteral("QLabel#probe { background-image: %1; }").arg(reference).toUtf8()));

    // The working directory is elsewhere: relative names must not depend on it.
    QTemporaryDir elsewhere;
    const QString previousCwd = QDir::currentPath();
    // With the working directory elsewhere, a name left relative would miss the picture; the
    // directory is restored before any check, since a failing QCOMPARE returns from the test at
    // once.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QLabel label;
    label.setObjectName(QStringLiteral("probe"));
    label.resize(40, 20);
    const SkinResult result = AttachSkin(path, QString());
    // Grabbed while the working directory is still changed, since the picture is loaded when the
    // label is painted.
    const QColor seen = centreColour(&label);
    QDir::setCurrent(previousCwd);

    QCOMPARE(result, SkinResult::Applied);
    // The expected path is written the way the resolver writes it: cleaned, with each quote
    // escaped, as for the folder named my "skins" (2).
    QVERIFY2(
        qApp->styleSheet().contains(QDir::cleanPath(folder + u'/' + picture).replace(u'"', QStringLiteral("\\\""))),
        qPrintable(qApp->styleSheet()));
    QCOMPARE(seen, QColor(255, 0, 255));
}

// An empty file is still a valid sheet: it is applied and clears the application sheet, bringing
// back the look measured before any skin.
void TestSkinEngine::emptySheetReturnsToTheOrdinaryLook()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Green.she"));
    const QString empty = dir.filePath(QStringLiteral("Empty.she"));
    QVERIFY(writeFile(good, kGoodSheet));
    QVERIFY(writeFile(empty, QByteArray()));
    QLabel label;
    label.setObjectName(QStringLiteral("probe"));
    label.resize(40, 20);
    const QColor ordinary = centreColour(&label);
    QCOMPARE(AttachSkin(good, QString()), SkinResult::Applied);
    QCOMPARE(AttachSkin(empty, QString()), SkinResult::Applied);
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(centreColour(&label), ordinary);
}

QTEST_MAIN(TestSkinEngine)
#include "tst_skinengine.moc"
