// What /proc tells of a process, for the tests that watch the program run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

// One of a process's files in /proc, "" when it is gone.
std::string proc_file(pid_t pid, const char* name);

// The state letter of a process in /proc ('T' when stopped), or 0 when it
// is gone.
char process_state(pid_t pid);

// Whether the process is stopped now.
bool is_stopped(pid_t pid);

// How many times the process has gone to sleep of its own accord (to wait
// for something), from /proc; a count that moves shows that it has woken and
// waits again.
long times_asleep(pid_t pid);

// The CPU time the process has used so far, from /proc.
std::chrono::milliseconds cpu_time(pid_t pid);
