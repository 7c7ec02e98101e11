// Qt's own texts in the program's windows are Chinese once the program's
// start-up has installed Qt's translations: the open-file dialog of the open
// button and the OK button of the program's message boxes.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ModalAnswer.h"
#include "ProgramFixture.h"
#include "platform/QtTranslations.h"
#include "playback/OpenMedia.h"
#include "ui/MainWindow.h"

namespace {
QString okText()
{
    QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}
} // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    // In this order: the translations stay installed.
    void englishWithoutThem();
    void fileDialogInChinese();
    void messageBoxInChinese();
};

void TestQtTranslations::englishWithoutThem()
{
    // Qt loads none by itself, whatever the locale.
    QCOMPARE(okText(), QStringLiteral("OK"));
}

void TestQtTranslations::fileDialogInChinese()
{
    QVERIFY(InstallQtChineseTranslations());
    QVERIFY(InstallQtChineseTranslations()); // a second call changes nothing
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QString lookIn, fileName, cancel;
    ModalAnswer answer(ModalAnswer::ofType<QFileDialog>(), [&](QWidget *m) {
        auto *dialog = static_cast<QFileDialog *>(m);
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel")))
            fileName = label->text();
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            if (QPushButton *button = buttons->button(QDialogButtonBox::Cancel))
                cancel = button->text();
        dialog->reject();
    });
    QTest::mouseClick(w->按钮_打开, Qt::LeftButton);
    QVERIFY(answer.answered());
    QCOMPARE(lookIn, QStringLiteral("查找范围："));
    QCOMPARE(fileName, QStringLiteral("文件名称(&N)："));
    QCOMPARE(cancel, QStringLiteral("取消"));
}

void TestQtTranslations::messageBoxInChinese()
{
    QVERIFY(InstallQtChineseTranslations());
    ProgramFixture fixture;
    fixture.start();
    QString ok;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *m) {
        auto *box = static_cast<QMessageBox *>(m);
        if (QAbstractButton *button = box->button(QMessageBox::Ok))
            ok = button->text();
        box->accept();
    });
    // A local file that is not there: the program's message box.
    OpenMedia(fixture.runDir() + QStringLiteral("/gone.wav"));
    QVERIFY(answer.answered());
    QCOMPARE(ok, QStringLiteral("确定"));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
