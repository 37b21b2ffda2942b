// Runs the built program as a user's shell would, with no terminal at all,
// and collects every byte it writes.  (support/pty_session.h runs it on a
// pseudo-terminal.)
#pragma once

#include <string>
#include <vector>

enum class input_kind { file, pipe, closed, directory };
enum class output_kind { pipe, closed, full_device };

struct run_options {
    input_kind input = input_kind::file;
    output_kind output = output_kind::pipe;
    // "NAME=value" to set, or "NAME" to remove, on top of this environment.
    std::vector<std::string> environment;
    double timeout_seconds = 10;
};

struct run_result {
    std::string output;    // standard output, when it is a pipe
    std::string errors;    // standard error
    int exit_status = -1;  // -1 unless the program exited
    int signal = 0;        // the signal that ended it, if one did
    bool timed_out = false;
    double seconds = 0;  // from start to exit
};

// The program runs in a session of its own, so it can never wait for a key;
// its input, when it has one, comes from a file or a pipe.
run_result run_bst(const std::string& input, const run_options& options = {});
