/*
 * Saves the picture as a PNG in ScreenshotFolder. TakeScreenshot checks for video and a writable
 * folder, builds a name from the media's title and position, picks a free path and asks the player
 * to save there, recording the path as pending. ReportScreenshot gets the player's answer, drops
 * the path from the pending set, and shows either the saved path or a failure. The shared pending
 * set lets a second shot, taken before the first is written, pick another name.
 */
#include "playback/Screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

#include "shell/ProgramState.h"

namespace {

constexpr int kMessageMs = 4000;
constexpr int kMaxTitleLength = 80;

// Paths asked for and not yet answered: two shots in one second must not
// both pick a name the first has not written yet.
QSet<QString> &pendingPaths()
{
    static QSet<QString> paths;
    return paths;
}

// A plain path starting with '/' is read as a file; other addresses go through QUrl. When the path
// gives no base name, as for an address ending in '/', the host stands in; both can be empty,
// which safeName answers.
QString titleOf(const QString &url)
{
    const QUrl parsed(url);
    QString name;
    if (url.startsWith(QLatin1Char('/')))
        name = QFileInfo(url).completeBaseName();
    else if (parsed.isLocalFile())
        name = QFileInfo(parsed.toLocalFile()).completeBaseName();
    else
        name = QFileInfo(parsed.path()).completeBaseName();
    if (name.isEmpty())
        name = parsed.host();
    return name;
}

// Control characters and those file names cannot hold become '_'. The name is then trimmed and cut
// to 80 characters, its leading dots are dropped, and "截图" is used when nothing is left.
QString safeName(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    name = name.trimmed().left(kMaxTitleLength);
    // No hidden files, no empty names.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("截图") : name;
}

// The first name of the form base.png, base_2.png ... neither on disk nor
// asked for.
QString freePath(const QDir &dir, const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    QString path = dir.filePath(fileName);
    // E.g. with a.png and a_2.png on disk, or a_2.png pending, the loop returns a_3.png.
    for (int n = 2; QFileInfo::exists(path) || pendingPaths().contains(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.png").arg(base).arg(n));
    return path;
}

void fail(const QString &why)
{
    if (!Main)
        return;
    const QString text = QStringLiteral("截图失败：%1").arg(why);
    // The message shows in the picture and also in a non-modal box, parented to the window and
    // deleted when closed.
    Main->播放器->showOsdMessage(text, kMessageMs);
    // Beside the window, without stopping anything.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("截图"), text, QMessageBox::Ok, Main);
    box->setObjectName(QStringLiteral("截图失败"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace

QString ScreenshotFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("Veko播放器"));
}

QString ScreenshotFileName(const QString &url, double seconds)
{
    // NaN, infinite or negative positions count as 0, and fractions are dropped. E.g. 4354.7 s
    // becomes 4354 and then 01-12-34; hours are not wrapped, so 100 h gives three digits.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    return QStringLiteral("%1_%2-%3-%4.png")
        .arg(safeName(titleOf(url)))
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void TakeScreenshot()
{
    if (!Main)
        return;
    MediaPlayer *player = Main->播放器;
    if (!player->hasVideoTrack()) {
        fail(QStringLiteral("没有可截取的画面"));
        return;
    }
    const QString folder = ScreenshotFolder();
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")) || !QFileInfo(folder).isWritable()) {
        fail(QStringLiteral("无法写入文件夹 %1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    const double position = State.PlayerControls ? State.PlayerControls->currentPosition() : 0;
    const QString path = freePath(dir, ScreenshotFileName(player->URL(), position));
    if (!player->saveScreenshot(path)) {
        fail(QStringLiteral("没有可截取的画面"));
        return;
    }
    // Inserted only once the player accepted the request; ReportScreenshot removes it again.
    pendingPaths().insert(path);
}

void ReportScreenshot(const QString &path, bool ok)
{
    // Removed before the Main check, so a path never stays pending when the window is gone.
    pendingPaths().remove(path);
    if (!Main)
        return;
    // The file is checked on disk as well as the player's flag.
    if (!ok || !QFileInfo(path).isFile()) {
        fail(QStringLiteral("无法保存 %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    Main->播放器->showOsdMessage(QStringLiteral("截图已保存：%1").arg(QDir::toNativeSeparators(path)), kMessageMs);
}
