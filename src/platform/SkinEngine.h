// The skin engine: a skin file (".she") is a Qt style sheet in UTF-8 text,
// applied to the whole application, so every window, dialogs opened later
// included, takes it. Units are addressed by their object names
// (QLabel#标签_状态).
#pragma once

#include <QString>

enum class SkinResult {
    Applied,        // the sheet is now the application's style sheet
    FileUnreadable, // missing, unreadable or larger than a style sheet can sensibly be
    NotAStyleSheet, // not UTF-8 text, or text that Qt cannot parse; the look is unchanged
};

// Applies the skin file at path to the whole application. Relative url()
// references in the sheet are resolved against the file's own folder. A
// sheet Qt cannot parse leaves the application's style sheet as it was. The
// second text is accepted for the shape of the call and not used.
SkinResult AttachSkin(const QString &path, const QString &second);

// The sheet with every relative url(...) rewritten to an absolute, quoted
// path inside folder. Absolute paths, Qt resource paths (":/...") and
// addresses with a scheme ("data:", "file:", ...) are left as written.
QString ResolveSheetUrls(const QString &sheet, const QString &folder);
