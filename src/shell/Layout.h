// The arithmetic layout of the main window and its playlist panel.
#pragma once

#include <QVariantList>

void LayoutMainWindow();
void TogglePlaylistPanel();
void RollupGroupChanged(int group = 0);
