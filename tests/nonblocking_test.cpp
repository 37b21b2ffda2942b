// Standard input and output handed over with O_NONBLOCK set, as a parent
// (some runtimes do it) may leave them: a read that finds nothing yet and a
// write that finds the pipe full mean "not yet", never "no more".  The
// numbers arrive 300 ms late, or the output pipe is full when the program
// starts and is drained 300 ms later; the output must be byte for byte the
// blocking run's, and the exit status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

#include "support/launcher.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;

struct nonblocking_case {
    const char* what;
    // How many lines of the input are in the pipe at the start; the rest
    // arrive late.  Unused with input from a file.
    std::size_t lines_at_start;
    launch_options options;
};

void PrintTo(const nonblocking_case& c, std::ostream* out)
{
    *out << c.what;
}

class NonBlocking : public testing::TestWithParam<nonblocking_case> {};

TEST_P(NonBlocking, WritesWhatABlockingRunWrites)
{
    const nonblocking_case& c = GetParam();
    const std::string input = read_test_data("worked_example.in");
    const run_result blocking = run_bst(input);
    ASSERT_EQ(blocking.output, read_test_data("worked_example.out"));

    launch_options options = c.options;
    std::string at_start = input;
    if (options.input == stream_kind::pipe) {
        std::size_t cut = 0;
        for (std::size_t line = 0; line < c.lines_at_start; ++line) {
            cut = input.find('\n', cut) + 1;
        }
        at_start = input.substr(0, cut);
        options.late_input = input.substr(cut);
    }
    const run_result run = run_bst(at_start, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, blocking.output);
}

launch_options late_numbers(bool nonblocking)
{
    launch_options options;
    options.input = stream_kind::pipe;
    options.late_by = 300ms;
    options.input_nonblocking = nonblocking;
    return options;
}

launch_options full_output(bool nonblocking)
{
    launch_options options;
    options.output_nonblocking = nonblocking;
    options.output_pipe_full = true;
    options.drain_after = 300ms;
    return options;
}

launch_options late_numbers_full_output()
{
    launch_options options = full_output(true);
    options.input = stream_kind::pipe;
    options.late_by = 300ms;
    options.input_nonblocking = true;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, NonBlocking,
    testing::Values(
        nonblocking_case{"stdin non-blocking, every number 300 ms late", 0, late_numbers(true)},
        nonblocking_case{"stdin non-blocking, the last six numbers 300 ms late", 5, late_numbers(true)},
        nonblocking_case{"stdin blocking, every number 300 ms late", 0, late_numbers(false)},
        nonblocking_case{"stdout non-blocking, full at the start, drained 300 ms late", 0, full_output(true)},
        nonblocking_case{"stdout blocking, full at the start, drained 300 ms late", 0, full_output(false)},
        nonblocking_case{"both non-blocking, the numbers late and the output full", 0, late_numbers_full_output()}),
    [](const testing::TestParamInfo<nonblocking_case>& info) { return test_name(info.param.what); });

}  // namespace
