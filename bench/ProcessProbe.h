// What /proc tells about a process: CPU time used and peak memory.
#pragma once

#include <map>
#include <string>

namespace bench {

// utime + stime of all threads of the process, in seconds; -1 when gone.
double processCpuSeconds(int pid);
// A "VmHWM:"-style field of /proc/PID/status in kB; -1 when absent.
long statusKb(int pid, const std::string &field);

// Per thread (by thread id): its name (/proc/PID/task/TID/comm, blanks as
// '_') and how many times it has run on a CPU (the third figure of its
// schedstat): each is a wake-up, or the continuation of a preempted run.
struct ThreadRuns {
    std::string name;
    long long runs = 0;
};
std::map<int, ThreadRuns> threadRuns(int pid);
// "N name:n,name:n,..." for the runs between two readings: the total, and
// the threads that ran, most runs first (at most five).
std::string wakeupText(const std::map<int, ThreadRuns> &before, const std::map<int, ThreadRuns> &after);

} // namespace bench
