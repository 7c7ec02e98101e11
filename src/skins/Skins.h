// Skins: the skin files of SkinFolder listed under "更换皮肤" at start-up and
// applied through the skin engine when chosen.
#pragma once

#include <QString>

// Lists up to nine "*.she" files of SkinFolders (SkinFolder alone in a run
// directory), folder by folder in the order the file system returns them, as
// the captions of the skin items, and shows those items.
void BuildSkinMenu();

// The caption of a skin file: its name without the ".she" extension.
QString SkinDisplayName(const QString &fileName);

// Applies the skin file at path; an absent or empty path does nothing; a
// missing file is reported to the user.
void ApplySkin(const QString &path = QString());

// Handler of skin item k (1 to 9).
void ChooseSkinItem(int k);
