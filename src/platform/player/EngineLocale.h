// The engine parses and prints numbers with the C numeric locale and refuses
// to start otherwise. The locale is process-wide and setlocale is not safe
// while other threads (an engine's own) run, so it is set once: by the
// program's start, once the application object has set the user's locale,
// and otherwise by the first engine made.
#pragma once

// Sets LC_NUMERIC to "C" the first time it is called; later calls do nothing.
void UseEngineNumberLocale();
