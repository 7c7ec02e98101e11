/*
 * Reads /proc for one process: CPU seconds from its stat, a kB field from its status, and a run
 * count for each thread from that task's schedstat. wakeupText compares two threadRuns snapshots
 * that the caller takes before and after a period. Each call opens the files afresh, so a process
 * that has ended gives -1, and a thread that has ended is left out.
 */
#include "ProcessProbe.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace bench {

double processCpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return -1;
    // The command name (field 2) may hold blanks: count fields after its ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping ") " makes the stream start at field 3, the state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 14 and 15 are utime and stime in clock ticks; at 100 ticks per second, 200 + 50 ticks
    // give 2.5 s.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        else if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long statusKb(int pid, const std::string &field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test; stol skips the blanks and stops at " kB", so
        // "VmHWM:   51200 kB" gives 51200.
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

std::map<int, ThreadRuns> threadRuns(int pid)
{
    std::map<int, ThreadRuns> threads;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error_code overload, a missing task directory yields no entries instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(tasks, error)) {
        ThreadRuns thread;
        std::ifstream comm(entry.path() / "comm");
        std::getline(comm, thread.name);
        std::replace(thread.name.begin(), thread.name.end(), ' ', '_');
        std::ifstream schedstat(entry.path() / "schedstat");
        long long runNs = 0, waitNs = 0;
        if (!(schedstat >> runNs >> waitNs >> thread.runs))
            continue; // ended meanwhile
        // The entry's name is the thread id.
        threads[std::atoi(entry.path().filename().c_str())] = thread;
    }
    return threads;
}

std::string wakeupText(const std::map<int, ThreadRuns> &before, const std::map<int, ThreadRuns> &after)
{
    std::vector<std::pair<long long, std::string>> ran;
    long long total = 0;
    for (const auto &[tid, thread] : after) {
        const auto was = before.find(tid);
        // A thread absent from before counts all of its runs; one gone from after is not counted.
        const long long runs = thread.runs - (was == before.end() ? 0 : was->second.runs);
        if (runs <= 0)
            continue;
        total += runs;
        ran.emplace_back(runs, thread.name);
    }
    // Most runs first; std::sort is not stable, so ties come in no set order.
    std::sort(ran.begin(), ran.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::ostringstream text;
    text << total << ' ';
    // E.g. a total of 120 with threads a and b gives "120 a:80,b:30".
    for (size_t i = 0; i < ran.size() && i < 5; ++i)
        text << (i ? "," : "") << ran[i].second << ':' << ran[i].first;
    return text.str();
}

} // namespace bench
