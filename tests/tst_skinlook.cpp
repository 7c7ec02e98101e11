// The skins shipped in skin/: each one applies as a whole, finds its
// pictures, and keeps every text of the three windows, the menus and the
// message box legible (text against its background at a contrast ratio of
// at least 4.5, measured on the drawn pixels).
//
// With VEKO_SKIN_SHOTS set to a folder, the windows are also saved there as
// PNG pictures, one set per skin, to be looked at.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStringDecoder>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "ProgramFixture.h"
#include "platform/RollupPanel.h"
#include "platform/SkinEngine.h"
#include "skins/Skins.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/NetworkMediaDialogDef.h"

namespace {

QString sourceSkinFolder()
{
    return QString::fromLocal8Bit(qgetenv("VEKO_SOURCE_DIR")) + QStringLiteral("/skin");
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

double channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct Reading {
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 0;
};

// The background is the commonest colour of the area (its edges left out);
// the text is the pixel that stands out most from it.
Reading readText(const QImage &picture, const QRect &area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QRect r = area.intersected(image.rect());
    // Borders along the edges are not the background the text is read on.
    if (r.height() >= 10 && r.width() >= 10)
        r.adjust(2, 2, -2, -2);
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    Reading reading;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(it.key(), reading.background);
        if (c > reading.ratio) {
            reading.ratio = c;
            reading.text = it.key();
        }
    }
    return reading;
}

// The widget as it shows in its window, over whatever lies behind it.
QImage grabOf(QWidget *w)
{
    QWidget *top = w->window();
    QImage image = top->grab(QRect(w->mapTo(top, QPoint(0, 0)), w->size())).toImage();
    // The readings need plain pixels, whatever the device pixel ratio.
    image.setDevicePixelRatio(1);
    return image;
}

QString hex(QRgb c)
{
    return QColor(c).name();
}

class LookCheck {
public:
    void check(const QString &what, const QImage &image, const QRect &area, double minimum = 4.5)
    {
        const Reading r = readText(image, area.isNull() ? image.rect() : area);
        if (r.ratio < minimum)
            failures << QStringLiteral("%1: text %2 on %3, contrast %4")
                            .arg(what, hex(r.text), hex(r.background))
                            .arg(r.ratio, 0, 'f', 2);
    }
    void check(const QString &what, QWidget *w, double minimum = 4.5) { check(what, grabOf(w), QRect(), minimum); }
    QStringList failures;
};

QAction *actionNamed(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Shows a popup menu, optionally with one item highlighted, and grabs it.
QImage grabMenu(QMenu *menu, QAction *highlighted)
{
    menu->popup(QPoint(10, 10));
    QTest::qWait(30);
    if (highlighted)
        menu->setActiveAction(highlighted);
    QTest::qWait(30);
    const QImage image = grabOf(menu);
    menu->hide();
    return image;
}

// The rectangle of one item of a menu in the menu's own pixels, its check
// and submenu marks included.
QRect itemRect(QMenu *menu, QAction *action)
{
    return menu->actionGeometry(action);
}

void save(const QImage &image, const QString &name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("VEKO_SKIN_SHOTS"));
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + u'/' + name + QStringLiteral(".png"));
}

// Several pictures side by side, to look at them together.
QImage sideBySide(const QList<QImage> &images)
{
    int width = 0;
    int height = 0;
    for (const QImage &i : images) {
        width += i.width() + 10;
        height = qMax(height, i.height());
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    int x = 0;
    for (const QImage &i : images) {
        p.drawImage(x, 0, i);
        x += i.width() + 10;
    }
    return sheet;
}

} // namespace

class TestSkinLook : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }
    void atLeastFourSkinsShip();
    void skinIsLegible_data();
    void skinIsLegible();
};

void TestSkinLook::atLeastFourSkinsShip()
{
    const QStringList skins = QDir(sourceSkinFolder()).entryList({QStringLiteral("*.she")}, QDir::Files);
    QVERIFY2(skins.size() >= 4, qPrintable(skins.join(u',')));
    QVERIFY(skins.size() <= 9); // every shipped skin is reachable from the menu
}

void TestSkinLook::skinIsLegible_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &f : QDir(sourceSkinFolder()).entryList({QStringLiteral("*.she")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f)) << f;
}

void TestSkinLook::skinIsLegible()
{
    QFETCH(QString, file);
    // A picture a skin names must exist beside it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("pixmap|image|Could not parse")));

    ProgramFixture fixture;
    const QString folder = fixture.runDir() + QStringLiteral("/skin");
    QVERIFY(copyTree(sourceSkinFolder(), folder));
    // The playlist panel shown, so that every unit is on the screen.
    fixture.writeConfig("[Program]\r\nPlayerlist=1\r\n");
    MainWindow *w = fixture.start();
    w->resize(760, 520);
    const QString shot = SkinDisplayName(file);
    {
        QAction *item = nullptr;
        for (QAction *candidate : w->皮肤)
            if (candidate->isVisible() && candidate->text() == SkinDisplayName(file))
                item = candidate;
        QVERIFY2(item, qPrintable(file));
        ProgramFixture::choose(item);
        QFile f(folder + u'/' + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(f.readAll());
        QVERIFY(!utf8.hasError());
        QVERIFY(!text.trimmed().isEmpty());
        // Applied as a whole (a sheet Qt cannot parse would leave none).
        QCOMPARE(qApp->styleSheet(), ResolveSheetUrls(text, folder));
    }

    w->标签_状态->setText(QStringLiteral(" 正在播放：测试媒体.wav"));
    w->标签_时间->setText(QStringLiteral("01:23"));
    auto *row = new QTreeWidgetItem(
        QStringList{QStringLiteral("/m/测试文件.wav"), QStringLiteral("测试文件.wav"), QStringLiteral("03:00")});
    auto *row2 = new QTreeWidgetItem(
        QStringList{QStringLiteral("/m/第二首.wav"), QStringLiteral("第二首.wav"), QStringLiteral("04:10")});
    w->超级列表框1->addTopLevelItem(row);
    w->超级列表框1->addTopLevelItem(row2);
    w->超级列表框1->setCurrentItem(row2);
    QTest::qWait(50);

    LookCheck look;
    look.check(QStringLiteral("status label"), w->标签_状态);
    look.check(QStringLiteral("time label"), w->标签_时间);
    for (QPushButton *b : {w->按钮_打开, w->按钮_播放, w->按钮_暂停, w->按钮_停止})
        look.check(b->objectName(), grabOf(b), grabOf(b).rect().adjusted(3, 3, -3, -3));
    look.check(QStringLiteral("volume caption"), w->标签_音量文字);
    look.check(QStringLiteral("balance caption"), w->标签_声道文字);
    for (int i = 0; i < 2; ++i) {
        QToolButton *title = w->卷帘菜单->titleBar(i);
        look.check(QStringLiteral("roll-up title %1%2").arg(i + 1).arg(title->isChecked() ? " (open)" : ""),
            grabOf(title), grabOf(title).rect().adjusted(2, 2, -2, -2));
    }
    {
        QHeaderView *header = w->超级列表框1->header();
        const QImage image = grabOf(header);
        look.check(QStringLiteral("list header"), image,
            QRect(header->sectionViewportPosition(1), 0, header->sectionSize(1), image.height())
                .adjusted(2, 2, -2, -2));
        QWidget *viewport = w->超级列表框1->viewport();
        const QImage rows = grabOf(viewport);
        look.check(QStringLiteral("list row"), rows, w->超级列表框1->visualItemRect(row));
        look.check(QStringLiteral("list selected row"), rows, w->超级列表框1->visualItemRect(row2));
    }
    QImage treeImage;
    {
        w->卷帘菜单->setOpenGroup(0);
        QTest::qWait(30);
        QTreeWidget *tree = w->树型框1;
        const QImage rows = grabOf(tree->viewport());
        look.check(QStringLiteral("tree item"), rows, tree->visualItemRect(tree->topLevelItem(0)));
        treeImage = grabOf(w->卷帘菜单->parentWidget());
        w->卷帘菜单->setOpenGroup(1);
    }
    {
        QMenuBar *bar = w->menuBar();
        const QImage image = grabOf(bar);
        for (QAction *menu : bar->actions())
            look.check(QStringLiteral("menu bar: ") + menu->text(), image, bar->actionGeometry(menu));
    }
    auto *viewMenu = w->menuBar()->findChild<QMenu *>(QStringLiteral("显示菜单"));
    auto *playMenu = w->menuBar()->findChild<QMenu *>(QStringLiteral("播放菜单"));
    QVERIFY(viewMenu && playMenu);
    QImage viewImage, viewHighlighted, playImage, skinImage;
    {
        QAction *list = actionNamed(viewMenu, QStringLiteral("影片列表"));
        QAction *full = actionNamed(viewMenu, QStringLiteral("全屏播放"));
        QVERIFY(list && full && list->isChecked());
        viewImage = grabMenu(viewMenu, nullptr);
        look.check(QStringLiteral("menu item"), viewImage, itemRect(viewMenu, full));
        look.check(QStringLiteral("checked menu item"), viewImage, itemRect(viewMenu, list));
        viewHighlighted = grabMenu(viewMenu, full);
        look.check(QStringLiteral("highlighted menu item"), viewHighlighted, itemRect(viewMenu, full));
        playImage = grabMenu(playMenu, actionNamed(playMenu, QStringLiteral("播放文件")));
        auto *skinMenu = viewMenu->findChild<QMenu *>(QStringLiteral("更换皮肤"));
        QVERIFY(skinMenu);
        skinImage = grabMenu(skinMenu, w->皮肤[0]);
    }
    QImage boxImage;
    {
        QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("指定的皮肤文件不存在！"), QMessageBox::Ok, w);
        box.show();
        QTest::qWait(30);
        boxImage = grabOf(&box);
        look.check(QStringLiteral("message text"), box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")));
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        look.check(QStringLiteral("message button"), grabOf(ok), grabOf(ok).rect().adjusted(3, 3, -3, -3));
        box.hide();
    }
    QImage networkImage;
    {
        NetworkMediaDialog dialog(w, {});
        dialog.地址编辑框->setText(QStringLiteral("http://127.0.0.1/测试.mp3"));
        dialog.show();
        QTest::qWait(30);
        networkImage = grabOf(&dialog);
        look.check(QStringLiteral("network caption"), dialog.标签1);
        look.check(QStringLiteral("network open label"), dialog.标签3);
        look.check(QStringLiteral("address box"), grabOf(dialog.地址编辑框),
            grabOf(dialog.地址编辑框).rect().adjusted(3, 3, -3, -3));
        for (QPushButton *b : {dialog.按钮_浏览, dialog.按钮_取消})
            look.check(b->objectName(), grabOf(b), grabOf(b).rect().adjusted(3, 3, -3, -3));
        // The disabled OK button is dimmed yet still readable.
        look.check(QStringLiteral("disabled OK button"), grabOf(dialog.按钮_确定),
            grabOf(dialog.按钮_确定).rect().adjusted(3, 3, -3, -3), 2.0);
        dialog.hide();
    }
    QImage aboutImage;
    {
        AboutWindow about;
        about.show();
        QTest::qWait(50);
        aboutImage = grabOf(&about);
        // The picture fills its box: the skin draws no frame or padding over it.
        const QImage picture = about.picture()->currentImage();
        QVERIFY(!picture.isNull());
        const QLabel *box = about.图片框1;
        // A point of the top rows, which the second frame leaves as they are.
        const QPoint inside(box->width() / 2, 8);
        const QPoint inPicture
            = inside - QPoint((box->width() - picture.width()) / 2, (box->height() - picture.height()) / 2);
        QCOMPARE(QColor(aboutImage.pixel(inside)), QColor(picture.pixel(inPicture)));
        // Whatever the box leaves uncovered has the colour of the picture's edge.
        const QColor edge(picture.pixel(picture.width() / 2, picture.height() - 1));
        for (const QPoint p : {QPoint(aboutImage.width() / 2, aboutImage.height() - 2),
                 QPoint(aboutImage.width() - 2, aboutImage.height() / 2)})
            QCOMPARE(QColor(aboutImage.pixel(p)), edge);
        about.hide();
    }

    const QImage main = grabOf(w);
    save(main, shot + QStringLiteral("-main"));
    save(sideBySide({viewImage, viewHighlighted, playImage, skinImage}), shot + QStringLiteral("-menus"));
    save(treeImage, shot + QStringLiteral("-tree"));
    save(sideBySide({boxImage, networkImage, aboutImage}), shot + QStringLiteral("-dialogs"));

    QVERIFY2(look.failures.isEmpty(), qPrintable(look.failures.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestSkinLook)
#include "tst_skinlook.moc"
