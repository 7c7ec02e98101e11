#include "playback/NetworkDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "platform/WindowOnTop.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "ui/NetworkMediaDialogDef.h"

namespace {

// Ends the dialog's modal loop; ShowNetworkMediaDialog then destroys it.
// OpenMedia's nested loops may have destroyed it (and the window) already.
void closeDialog(const QPointer<NetworkMediaDialog> &dialog)
{
    if (dialog)
        dialog->done(QDialog::Accepted);
}

} // namespace

void ShowNetworkMediaDialog()
{
    if (!Main)
        return;
    SetAlwaysOnTop(Main, false);
    QPointer<NetworkMediaDialog> dialog = new NetworkMediaDialog(Main,
        {
            {NetworkMediaDialog::Event::AddressChanged, NetworkAddressChanged},
            {NetworkMediaDialog::Event::OkClicked, ConfirmNetworkAddress},
            {NetworkMediaDialog::Event::BrowseClicked, BrowseForNetworkMedia},
            {NetworkMediaDialog::Event::CancelClicked, CancelNetworkDialog},
        });
    dialog->exec();
    delete dialog.data();
    // Back to the state the check mark of "总在最前" shows.
    if (Main)
        SetAlwaysOnTop(Main, Main->menuItem(QStringLiteral("总在最前"))->isChecked());
}

void NetworkAddressChanged(NetworkMediaDialog *dialog)
{
    dialog->按钮_确定->setEnabled(true);
}

void ConfirmNetworkAddress(NetworkMediaDialog *dialog)
{
    QPointer<NetworkMediaDialog> guard = dialog;
    OpenMedia(dialog->地址编辑框->text());
    closeDialog(guard);
}

void BrowseForNetworkMedia(NetworkMediaDialog *dialog)
{
    QPointer<NetworkMediaDialog> guard = dialog;
    OpenMedia();
    closeDialog(guard);
}

void CancelNetworkDialog(NetworkMediaDialog *dialog)
{
    closeDialog(dialog);
}
