// What /proc tells of a process: its state, its sleeps, its CPU time.
#include "support/process_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>

std::string proc_file(pid_t pid, const char* name)
{
    const int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    std::array<char, 4096> contents{};
    const ssize_t got = fd >= 0 ? read(fd, contents.data(), contents.size()) : -1;
    if (fd >= 0) {
        close(fd);
    }
    return {contents.data(), got > 0 ? static_cast<std::size_t>(got) : 0};
}

char process_state(pid_t pid)
{
    // "pid (name) S ...": the name may hold anything but ends at the last ')'.
    const std::string line = proc_file(pid, "stat");
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '\0';
}

bool is_stopped(pid_t pid)
{
    return process_state(pid) == 'T';
}

long times_asleep(pid_t pid)
{
    std::istringstream status(proc_file(pid, "status"));
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(field.size()));
        }
    }
    return -1;
}

std::chrono::milliseconds cpu_time(pid_t pid)
{
    // utime and stime are the 14th and 15th fields, the 12th and 13th after
    // the state, in clock ticks.
    const std::string stat = proc_file(pid, "stat");
    std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
    std::string skipped;
    for (int field = 3; field < 14 && fields >> skipped; ++field) {
    }
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return std::chrono::milliseconds{(user + system) * 1000 / sysconf(_SC_CLK_TCK)};
}
