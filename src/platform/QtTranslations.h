// Qt's own texts (file dialog, message box buttons, context menus of edit
// boxes) in Simplified Chinese, like every text of the program.
#pragma once

// Installs Qt's zh_CN translations into the running application, whatever
// the user's locale. False when they are not installed on the machine (Qt's
// texts then stay English).
bool InstallQtChineseTranslations();
