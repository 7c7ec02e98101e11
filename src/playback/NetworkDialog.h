// The command "播放网址(&U)": the network-media dialog and its handlers.
#pragma once

class NetworkMediaDialog;

// Opens NetworkMediaDialog modally over the main window (which is not kept on
// top meanwhile) and returns once the dialog has been destroyed.
void ShowNetworkMediaDialog();

// Handlers of the dialog's units.
void NetworkAddressChanged(NetworkMediaDialog *dialog);
void ConfirmNetworkAddress(NetworkMediaDialog *dialog);
void BrowseForNetworkMedia(NetworkMediaDialog *dialog);
void CancelNetworkDialog(NetworkMediaDialog *dialog);
