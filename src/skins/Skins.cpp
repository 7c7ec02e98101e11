#include "skins/Skins.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/SkinEngine.h"
#include "platform/MessageBox.h"
#include "shell/ProgramState.h"

namespace {
constexpr int kSkinItems = 9;
}

void BuildSkinMenu()
{
    if (!Main)
        return;
    // Only nine names are needed: the search stops there, however many
    // files the folder holds. QDirIterator yields them in the file system's
    // own order.
    QDirIterator search(State.SkinFolder, {QStringLiteral("*.she")}, QDir::Files);
    for (int k = 1; k <= kSkinItems && search.hasNext(); ++k) {
        const QString name = QFileInfo(search.next()).fileName();
        QAction *item = Main->皮肤[k - 1];
        item->setText(SkinDisplayName(name));
        // The file is remembered with its item: a caption such as "my.blue"
        // could not be turned back into its file name with certainty.
        item->setData(name);
        item->setVisible(true);
    }
}

QString SkinDisplayName(const QString &fileName)
{
    const QLatin1String extension(".she");
    if (fileName.endsWith(extension))
        return fileName.chopped(extension.size());
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

void ApplySkin(const QString &path)
{
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isFile()) {
        AttachSkin(path, QString());
        return;
    }
    ShowMessageBox(Main, QMessageBox::NoIcon, QString(), QStringLiteral("指定的皮肤文件不存在！"));
}

void ChooseSkinItem(int k)
{
    if (!Main || k < 1 || k > kSkinItems)
        return;
    const QAction *item = Main->皮肤[k - 1];
    QString name = item->data().toString();
    if (name.isEmpty())
        name = item->text() + QStringLiteral(".she");
    ApplySkin(State.SkinFolder + u'/' + name);
}
