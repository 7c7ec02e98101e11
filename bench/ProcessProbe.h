// What /proc tells about a process: CPU time used and peak memory.
#pragma once

#include <string>

namespace bench {

// utime + stime of all threads of the process, in seconds; -1 when gone.
double processCpuSeconds(int pid);
// A "VmHWM:"-style field of /proc/PID/status in kB; -1 when absent.
long statusKb(int pid, const std::string &field);

} // namespace bench
