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
    // An installed program lists the user's skins before the installed ones;
    // a name the user has already given is not listed twice.
    const QStringList folders = State.SkinFolders.isEmpty() ? QStringList{State.SkinFolder} : State.SkinFolders;
    QStringList listed;
    int k = 1;
    for (const QString &folder : folders) {
        // Only nine names are needed: the search stops there, however many
        // files the folders hold. QDirIterator yields them in the file
        // system's own order.
        QDirIterator search(folder, {QStringLiteral("*.she")}, QDir::Files);
        while (k <= kSkinItems && search.hasNext()) {
            const QString name = QFileInfo(search.next()).fileName();
            if (listed.contains(name))
                continue;
            listed.append(name);
            QAction *item = Main->皮肤[k - 1];
            item->setText(SkinDisplayName(name));
            // The file is remembered with its item: a caption such as
            // "my.blue" could not be turned back into its file name with
            // certainty. A skin of another folder than SkinFolder is
            // remembered by its whole path.
            item->setData(folder == State.SkinFolder ? name : folder + u'/' + name);
            item->setVisible(true);
            ++k;
        }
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
    // A file name holds no "/": one that does is a whole path.
    ApplySkin(name.startsWith(u'/') ? name : State.SkinFolder + u'/' + name);
}
