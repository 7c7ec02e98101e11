#include "library/History.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "playback/OpenMedia.h"
#include "playback/Resume.h"
#include "platform/MessageBox.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"

namespace {

const QString kSection = QStringLiteral("Notelist");

QString key(int n)
{
    return QString::number(n);
}

// The text after the last occurrence of separator; empty when entry has none.
QString nameAfterLast(const QString &entry, QChar separator)
{
    const qsizetype p = entry.lastIndexOf(separator);
    return p < 0 ? QString() : entry.mid(p + 1);
}

void showMessage(QMessageBox::Icon icon, const QString &text)
{
    ShowMessageBox(Main, icon, QStringLiteral("Veko播放器："), text);
}

QStringList historyKeys()
{
    return {key(1), key(2), key(3), key(4), key(5)};
}

// The widest name a history item shows, in average characters of the menu's
// font: a longer one would stretch the play menu over the screen and push
// its shortcut column off it.
const int kNameWidthChars = 48;

// A name too wide loses its middle, so that the start and the end (the
// extension, a part number) stay readable; a name that fits stays as it is.
QString elideName(const QString &name)
{
    const QFontMetrics metrics(QApplication::font("QMenu"));
    return metrics.elidedText(name, Qt::ElideMiddle, kNameWidthChars * metrics.averageCharWidth());
}

// The item shows the whole address as its tooltip and status tip, which
// matters when its caption is shortened.
void setAddressTip(QAction *item, const QString &address)
{
    item->setToolTip(address);
    item->setStatusTip(address);
    for (QObject *shownIn : item->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(shownIn))
            menu->setToolTipsVisible(true);
    }
}

} // namespace

void RecordHistory(const QString &address)
{
    // The entries move down one place and the new one goes first, in one
    // rewrite of the file: a failed write leaves the history as it was. Read
    // and rewritten in one hold of the file's lock: another window recording
    // at the same moment does not lose its entry.
    const SettingsTransaction transaction;
    const QStringList entries = ReadSettings(kSection, historyKeys());
    QList<std::pair<QString, QString>> shifted;
    for (int n = 4; n >= 1; --n)
        shifted.append({key(n + 1), entries.at(n - 1)});
    shifted.append({key(1), address});
    WriteSettings(kSection, shifted);
}

QString HistoryCaption(int n, const QString &entry)
{
    // The backslash rule, then the slash rule, which has the last word.
    QString name;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char('/')}) {
        const QString after = nameAfterLast(entry, separator);
        if (!after.isEmpty())
            name = after;
    }
    // An entry without a name of its own (no separator, or one at its end)
    // shows whole, so the item always names what choosing it plays.
    if (name.isEmpty())
        name = entry;
    name = elideName(name);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("%1. %2").arg(n).arg(name);
}

void RefreshHistoryMenu()
{
    if (!Main)
        return;
    QAction *clear = Main->menuItem(QStringLiteral("清空历史记录"));
    const QStringList entries = ReadSettings(kSection, historyKeys());
    for (int n = 1; n <= 5; ++n) {
        const QString &entry = entries.at(n - 1);
        if (n == 1 && entry.isEmpty()) {
            Main->历史[0]->setText(QStringLiteral("... ..."));
            setAddressTip(Main->历史[0], QString());
            Main->历史[0]->setVisible(true);
            for (int i = 1; i < 5; ++i)
                Main->历史[i]->setVisible(false);
            clear->setEnabled(false);
            return;
        }
        clear->setEnabled(true);
        // A free slot keeps its item as it was.
        if (entry.isEmpty())
            continue;
        Main->历史[n - 1]->setText(HistoryCaption(n, entry));
        setAddressTip(Main->历史[n - 1], entry);
        Main->历史[n - 1]->setVisible(true);
    }
}

void PlayHistoryEntry(int n)
{
    if (n < 1 || n > 5)
        return;
    OpenMedia(ReadSetting(kSection, key(n)), NoHistoryTag);
}

void ClearHistory()
{
    QList<std::pair<QString, QString>> empty;
    for (const QString &k : historyKeys())
        empty.append({k, QString()});
    const bool cleared = WriteSettings(kSection, empty);
    // The positions to resume from go with the history; a store that cannot
    // be written has said so in the log.
    ClearResumePositions();
    if (cleared)
        showMessage(QMessageBox::Information, QStringLiteral("恭喜,历史记录已清空！"));
    else
        showMessage(QMessageBox::Warning, QStringLiteral("对不起，历史记录未能清空！请检查Config.ini是否可以写入！"));
    // The menu shows what the file holds, cleared or not.
    RefreshHistoryMenu();
}
