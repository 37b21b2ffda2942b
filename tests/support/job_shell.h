// The child side of support/launcher: a small job-control shell, run in a
// child of the test.  It leads a session of its own, starts the job (bst,
// or a wrapper that starts it) in a process group of its own, reports the
// job's state changes and hands the terminal to a group when the test asks.
// The session, in launcher.cpp, is the test's side.
#pragma once

#include "support/launcher.h"

// What the shell and the wrapper report, through one pipe, in records
// short enough never to interleave.
struct report {
    enum tag_type { program_started, wrapper_started, program_status, wrapper_status, terminal_handed };
    tag_type tag;
    int value;  // a pid, a wait status, or an errno (0 for success)
};

// The descriptors the children work with; -1 for one not open.
struct job_ends {
    int terminal;
    int input;
    int output;
    int errors;
    int reports;   // written by the shell and the wrapper
    int requests;  // read by the shell
};

// Runs the shell in the test's child, after fork; it ends when the job has
// ended (or with status 126 when it cannot start it).  envp is the job's
// environment, built by the test before the fork.
[[noreturn]] void run_shell(const launch_options& options, job_ends ends, char* const* envp);
