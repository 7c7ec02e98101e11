#include "skins/UpdatePage.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/MessageBox.h"
#include "shell/ProgramState.h"

namespace {

void ReportNoBrowser()
{
    if (!Main)
        return; // the window went away meanwhile: nobody to tell
    ShowMessageBox(Main, QMessageBox::Information, QStringLiteral("Veko播放器："),
        QStringLiteral("对不起，无法打开浏览器！请手动访问：") + QString::fromLatin1(UpdatePageAddress));
}

} // namespace

void OpenUpdatePage()
{
    // The desktop's opener is started here rather than through Qt's desktop
    // services, which start it detached and never learn that it found no
    // browser: its exit status is awaited without blocking the window.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        ReportNoBrowser();
        return;
    }
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromLatin1(UpdatePageAddress)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            ReportNoBrowser();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or the like also ends in finished
        process->deleteLater();
        ReportNoBrowser();
    });
    process->start();
}
