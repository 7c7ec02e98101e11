// The A-B loop: the first choice sets A at the position now, the second
// sets B and the clip between repeats, the third clears both. Opening other
// media clears it as well.
#pragma once

void StepAbLoop();
