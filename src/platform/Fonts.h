// Font names of the window definitions that Linux does not have are mapped
// to installed faces of the same style.
#pragma once

void InstallFontSubstitutions();
