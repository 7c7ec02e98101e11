// For tests that render through OpenGL on the X server's CPU rasteriser.
#pragma once

// Keeps Mesa's driver loaded until the process ends. It is otherwise
// unloaded with the last OpenGL context, before the leak checker of the
// sanitizer build looks, which then cannot name the library its findings
// come from (and they cannot be told apart from the program's own).
// Call it once the last OpenGL context is gone (cleanupTestCase).
void KeepGraphicsDriverLoaded();
