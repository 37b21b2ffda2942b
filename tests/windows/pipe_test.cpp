// bst.exe on Windows files and pipes, started as a Windows program starts
// another: the exact bytes out (CR LF, never CR CR LF), each prompt out
// before the program waits for the next number, and no wait for a key
// where there is no console.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "support/messages.h"
#include "support/test_helpers.h"

namespace {

using namespace std::chrono_literals;

// Generous: a loaded CI machine under wine is slow, and a program that
// waits for a key never ends at all.
constexpr auto deadline = 30s;

enum class stream_kind { file, pipe, nul, none };

const char* name_of(stream_kind kind)
{
    switch (kind) {
        case stream_kind::file:
            return "file";
        case stream_kind::pipe:
            return "pipe";
        case stream_kind::nul:
            return "NUL";
        case stream_kind::none:
            return "none";
    }
    return "?";
}

std::string temporary_path()
{
    wchar_t directory[MAX_PATH];
    wchar_t path[MAX_PATH];
    if (GetTempPathW(MAX_PATH, directory) == 0 || GetTempFileNameW(directory, L"bst", 0, path) == 0) {
        throw std::runtime_error("no temporary file");
    }
    char narrow[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// An inheritable handle, closed when the owner goes.
struct owned_handle {
    HANDLE handle = nullptr;
    owned_handle() = default;
    explicit owned_handle(HANDLE h) : handle(h) {}
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    ~owned_handle() { close(); }
    void close()
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        handle = nullptr;
    }
};

SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

HANDLE open_file(const std::string& path, DWORD access, DWORD creation)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void write_all(HANDLE handle, const std::string& bytes)
{
    DWORD written = 0;
    if (!bytes.empty() &&
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == FALSE) {
        throw std::runtime_error("cannot write the input");
    }
}

// Everything from the handle's position on.
std::string read_all(HANDLE handle)
{
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) != FALSE && got > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

std::string read_file(const std::string& path)
{
    const owned_handle file(open_file(path, GENERIC_READ, OPEN_EXISTING));
    return read_all(file.handle);
}

// Everything that arrives on a pipe, gathered by a thread of its own, so
// that the test can wait for a piece of it with a deadline.
class pipe_reader {
public:
    explicit pipe_reader(HANDLE pipe) : pipe_(pipe), thread_([this] { gather(); }) {}
    pipe_reader(const pipe_reader&) = delete;
    pipe_reader& operator=(const pipe_reader&) = delete;
    ~pipe_reader() { thread_.join(); }

    // Waits until the text so far holds count copies of part, or the pipe
    // has ended; returns the text so far.
    std::string wait_for(const std::string& part, std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, deadline, [&] { return ended_ || count_of(text_, part) >= count; });
        return text_;
    }

    std::string wait_for_end()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, deadline, [&] { return ended_; });
        return text_;
    }

private:
    void gather()
    {
        char buffer[4096];
        DWORD got = 0;
        // The pipe ends (ERROR_BROKEN_PIPE) when the program and every copy
        // of its write end are gone.
        while (ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) != FALSE) {
            const std::lock_guard lock(mutex_);
            text_.append(buffer, got);
            changed_.notify_all();
        }
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    HANDLE pipe_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool ended_ = false;
    std::thread thread_;
};

struct started_bst {
    owned_handle process;
    owned_handle input;   // the write end of its input pipe, if it has one
    owned_handle output;  // the read end of its output pipe, if it has one
};

// Starts bst.exe with no console (DETACHED_PROCESS), so that it has none to
// read a key from, and with the given standard handles.
void start_bst(started_bst& started, HANDLE input, HANDLE output, HANDLE errors = nullptr)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process{};
    std::wstring command_line = L"bst.exe";
    const std::string path = BST_EXE;
    const std::wstring wide_path(path.begin(), path.end());
    if (CreateProcessW(wide_path.c_str(), command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &process) == FALSE) {
        throw std::runtime_error("cannot start " + path + ": error " + std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);
    started.process.handle = process.hProcess;
}

struct run_result {
    std::string output;
    // With input from a file: what the next reader of the same open file
    // reads after the program, as cat in `(bst; cat) < file` would.
    std::string input_left;
    bool exited = false;
    DWORD exit_code = STILL_ACTIVE;
};

DWORD wait_for_exit(HANDLE process, bool& exited)
{
    exited =
        WaitForSingleObject(process, static_cast<DWORD>(std::chrono::milliseconds(deadline).count())) == WAIT_OBJECT_0;
    if (!exited) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        return STILL_ACTIVE;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

// Runs bst.exe on input, its standard input and output each of the kind given.
run_result run_bst(const std::string& input, stream_kind input_kind, stream_kind output_kind)
{
    owned_handle child_input;
    owned_handle input_writer;
    std::string input_path;
    if (input_kind == stream_kind::file) {
        input_path = temporary_path();
        const owned_handle file(open_file(input_path, GENERIC_WRITE, CREATE_ALWAYS));
        write_all(file.handle, input);
        child_input.handle = open_file(input_path, GENERIC_READ, OPEN_EXISTING);
    } else if (input_kind == stream_kind::pipe) {
        CreatePipe(&child_input.handle, &input_writer.handle, &inheritable, 1 << 16);
        SetHandleInformation(input_writer.handle, HANDLE_FLAG_INHERIT, 0);
    } else if (input_kind == stream_kind::nul) {
        child_input.handle = open_file("NUL", GENERIC_READ, OPEN_EXISTING);
    }

    owned_handle child_output;
    owned_handle output_reader;
    std::string output_path;
    if (output_kind == stream_kind::file) {
        output_path = temporary_path();
        child_output.handle = open_file(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    } else if (output_kind == stream_kind::pipe) {
        CreatePipe(&output_reader.handle, &child_output.handle, &inheritable, 0);
        SetHandleInformation(output_reader.handle, HANDLE_FLAG_INHERIT, 0);
    } else if (output_kind == stream_kind::nul) {
        child_output.handle = open_file("NUL", GENERIC_WRITE, OPEN_EXISTING);
    }

    started_bst started;
    start_bst(started, child_input.handle, child_output.handle);
    // Only the program holds its ends now, so that its exit ends the pipes.
    // A file's handle is kept: it shares the program's position in the file.
    if (input_kind != stream_kind::file) {
        child_input.close();
    }
    child_output.close();

    run_result result;
    const auto feed_input = [&] {
        if (input_writer.handle != nullptr) {
            write_all(input_writer.handle, input);
            input_writer.close();
        }
    };
    if (output_reader.handle != nullptr) {
        pipe_reader reader(output_reader.handle);
        feed_input();
        result.exit_code = wait_for_exit(started.process.handle, result.exited);
        result.output = reader.wait_for_end();
    } else {
        feed_input();
        result.exit_code = wait_for_exit(started.process.handle, result.exited);
    }
    if (!output_path.empty()) {
        result.output = read_file(output_path);
        DeleteFileA(output_path.c_str());
    }
    if (!input_path.empty()) {
        result.input_left = read_all(child_input.handle);
        child_input.close();
        DeleteFileA(input_path.c_str());
    }
    return result;
}

const std::string worked_example_in = read_test_data("worked_example.in");
const std::string worked_example_out = read_test_data("worked_example.out");

struct streams_case {
    stream_kind input;
    stream_kind output;
};

void PrintTo(const streams_case& c, std::ostream* out)
{
    *out << name_of(c.input) << " to " << name_of(c.output);
}

class Streams : public testing::TestWithParam<streams_case> {};

TEST_P(Streams, GiveTheWorkedExampleBytesAndNoWait)
{
    const run_result result = run_bst(worked_example_in, GetParam().input, GetParam().output);
    ASSERT_TRUE(result.exited) << "still running: waiting for a key with no console?";
    EXPECT_EQ(result.exit_code, 0U);
    EXPECT_EQ(result.output, worked_example_out);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Streams,
                         testing::Values(streams_case{stream_kind::file, stream_kind::file},
                                         streams_case{stream_kind::file, stream_kind::pipe},
                                         streams_case{stream_kind::pipe, stream_kind::file},
                                         streams_case{stream_kind::pipe, stream_kind::pipe}),
                         [](const testing::TestParamInfo<streams_case>& info) {
                             return std::string(name_of(info.param.input)) + "_to_" + name_of(info.param.output);
                         });

// The program reads ahead; what it read past the last number it used is put
// back for the next reader of the file.
TEST(Streams, LeavesTheRestOfAFileToTheNextReader)
{
    const std::string rest = " 11 12\r\nthe end\r\n";
    for (const std::string& after : {rest, "\x1A" + rest}) {
        const run_result result = run_bst(lf_as_cr_lf(worked_example_in) + after, stream_kind::file, stream_kind::pipe);
        EXPECT_EQ(result.exit_code, 0U);
        EXPECT_EQ(result.output, worked_example_out);
        EXPECT_EQ(result.input_left, "\r\n" + after);
    }
}

TEST(Streams, CrLfLineEndsReadAsLfOnes)
{
    const run_result result = run_bst(lf_as_cr_lf(worked_example_in), stream_kind::file, stream_kind::pipe);
    EXPECT_EQ(result.exit_code, 0U);
    EXPECT_EQ(result.output, worked_example_out);
}

// The C runtime's _isatty calls NUL a terminal; the program must not.
TEST(Streams, NulIsNoConsole)
{
    const run_result to_nul = run_bst(worked_example_in, stream_kind::file, stream_kind::nul);
    ASSERT_TRUE(to_nul.exited);
    EXPECT_EQ(to_nul.exit_code, 0U);

    // No input at all: every turn inserts 0.
    const run_result from_nul = run_bst("", stream_kind::nul, stream_kind::pipe);
    ASSERT_TRUE(from_nul.exited);
    EXPECT_EQ(from_nul.exit_code, 0U);
    EXPECT_EQ(count_of(from_nul.output, "K=0\r\n"), 10U);
}

// Output that cannot go anywhere is lost, and with no console the status
// says so: 1, not the 0 of a complete run.
TEST(Streams, NoStandardHandlesAtAll)
{
    const run_result result = run_bst("", stream_kind::none, stream_kind::none);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1U);
}

TEST(Streams, OutputClosedByItsReaderIsReportedOnce)
{
    owned_handle child_output;
    owned_handle output_reader;
    CreatePipe(&output_reader.handle, &child_output.handle, &inheritable, 0);
    output_reader.close();
    owned_handle child_errors;
    owned_handle errors_reader;
    CreatePipe(&errors_reader.handle, &child_errors.handle, &inheritable, 0);
    SetHandleInformation(errors_reader.handle, HANDLE_FLAG_INHERIT, 0);
    const owned_handle child_input(open_file("NUL", GENERIC_READ, OPEN_EXISTING));
    started_bst started;
    start_bst(started, child_input.handle, child_output.handle, child_errors.handle);
    child_output.close();
    child_errors.close();
    std::string errors;
    bool exited = false;
    {
        pipe_reader reader(errors_reader.handle);
        EXPECT_EQ(wait_for_exit(started.process.handle, exited), 1U);
        errors = reader.wait_for_end();
    }
    EXPECT_TRUE(exited);
    // One line naming ERROR_NO_DATA, in the system's own English words
    // (Windows and wine word it differently).
    const std::string prefix = "bst: standard output: ";
    EXPECT_EQ(errors.substr(0, prefix.size()), prefix) << errors;
    EXPECT_GT(errors.size(), prefix.size() + 2) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_EQ(errors.substr(errors.size() - 2), "\r\n") << errors;
}

// Another program can hold a dialogue with bst.exe through two pipes: each
// prompt arrives before the program waits for the number it asks for.
TEST(Streams, EachPromptArrivesBeforeTheNumberIsRead)
{
    owned_handle child_input;
    owned_handle input_writer;
    owned_handle child_output;
    owned_handle output_reader;
    CreatePipe(&child_input.handle, &input_writer.handle, &inheritable, 0);
    SetHandleInformation(input_writer.handle, HANDLE_FLAG_INHERIT, 0);
    CreatePipe(&output_reader.handle, &child_output.handle, &inheritable, 0);
    SetHandleInformation(output_reader.handle, HANDLE_FLAG_INHERIT, 0);
    started_bst started;
    start_bst(started, child_input.handle, child_output.handle);
    child_input.close();
    child_output.close();

    const std::string& prompt = texts::prompt;
    const std::string numbers[] = {"50", "30", "70", "30", "20", "40", "60", "80", "10", "90", "70"};
    std::string text;
    {
        pipe_reader reader(output_reader.handle);
        std::size_t turn = 0;
        for (const std::string& number : numbers) {
            ++turn;
            text = reader.wait_for(prompt, turn);
            ASSERT_EQ(count_of(text, prompt), turn) << "prompt " << turn << " did not come; so far:\n" << text;
            // Nothing past the prompt yet: the program waits for this number.
            EXPECT_EQ(text.substr(text.size() - prompt.size()), prompt);
            write_all(input_writer.handle, number + "\r\n");
        }
        input_writer.close();
        bool exited = false;
        EXPECT_EQ(wait_for_exit(started.process.handle, exited), 0U);
        text = reader.wait_for_end();
    }
    EXPECT_EQ(text, worked_example_out);
}

}  // namespace
