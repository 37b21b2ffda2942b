// Runs the built program as a user's shell would and collects every byte it
// writes: by default with no terminal at all, or on a pseudo-terminal of its
// own when a test asks for one.
#pragma once

#include <string>
#include <vector>

enum class input_kind { file, pipe, closed, directory, terminal };
enum class output_kind { pipe, closed, full_device, terminal };

struct run_options {
    input_kind input = input_kind::file;
    output_kind output = output_kind::pipe;
    // "NAME=value" to set, or "NAME" to remove, on top of this environment.
    std::vector<std::string> environment;
    double timeout_seconds = 10;
    // Gives the program a pseudo-terminal as its controlling terminal, as a
    // user's shell would; implied by a terminal input or output.  Without
    // one, the program can never wait for a key.
    bool controlling_terminal = false;
    // Typed on the terminal once the program has put it into key mode.
    std::string keys;
};

struct run_result {
    std::string output;           // standard output, when it is a pipe
    std::string errors;           // standard error
    std::string terminal_output;  // everything written to the terminal
    int exit_status = -1;         // -1 unless the program exited
    int signal = 0;               // the signal that ended it, if one did
    bool timed_out = false;
    double seconds = 0;  // from start to exit
};

// The program runs in a session of its own.  With a terminal input the input
// is typed on the terminal at the start; otherwise it comes from a file or a
// pipe.
run_result run_bst(const std::string& input, const run_options& options = {});
