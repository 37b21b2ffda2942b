// console_mode_probe [--break-when FILE] REPORT PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM in this console, as cmd.exe would, and writes the console's
// input mode before and after it to the file REPORT ("before after", in
// hex); exits with PROGRAM's exit status.  With --break-when, once FILE
// exists it sends Ctrl-Break, as pressing it would: a terminal emulator has
// no byte for that key.  Only a process in the same
// console sees what PROGRAM left behind: a second wine start would get a
// console of its own, and under wine the terminal's settings are put back
// by wine itself, whatever the program did.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

DWORD input_mode()
{
    DWORD mode = 0;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    return mode;
}

// Ctrl-C and Ctrl-Break reach every process in the console: like cmd.exe,
// the probe leaves them to the program it waits for.
BOOL WINAPI leave_to_the_program(DWORD /*event*/)
{
    return TRUE;
}

// The command line after the first `skip` arguments, as it was given.
const wchar_t* program_command_line(int skip)
{
    const wchar_t* line = GetCommandLineW();
    for (int skipped = 0; skipped < skip && *line != L'\0'; ++skipped) {
        bool quoted = false;
        for (; *line != L'\0' && (quoted || *line != L' '); ++line) {
            if (*line == L'"') {
                quoted = !quoted;
            }
        }
        while (*line == L' ') {
            ++line;
        }
    }
    return line;
}

bool file_exists(const char* name)
{
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

// Ctrl-Break as the system delivers it: a thread in each process of the
// console runs kernel32's CtrlRoutine, which calls the process's control
// handlers.  GenerateConsoleCtrlEvent asks the system for that; where it
// cannot (wine's console fails it as an invalid handle), the probe starts
// the thread in the program itself.  kernel32 lies at the same address in
// every process.
void send_ctrl_break(HANDLE process)
{
    if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) != FALSE) {
        return;
    }
    auto* const routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    HANDLE thread = routine == nullptr ? nullptr
                                       : CreateRemoteThread(process, nullptr, 0, routine,
                                                            reinterpret_cast<void*>(CTRL_BREAK_EVENT), 0, nullptr);
    if (thread == nullptr) {
        (void)std::fprintf(stderr, "console_mode_probe: cannot send Ctrl-Break (error %lu)\n", GetLastError());
        return;
    }
    CloseHandle(thread);
}

// Waits for the program; with break_when, sends Ctrl-Break once that file
// exists.
void wait_for(HANDLE process, const char* break_when)
{
    while (break_when != nullptr && WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
        if (file_exists(break_when)) {
            send_ctrl_break(process);
            break;
        }
    }
    WaitForSingleObject(process, INFINITE);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool breaks = argc > 1 && std::strcmp(argv[1], "--break-when") == 0;
    const int first = breaks ? 3 : 1;
    if (argc < first + 2) {
        (void)std::fputs("usage: console_mode_probe [--break-when FILE] REPORT PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const char* report_name = argv[first];
    SetConsoleCtrlHandler(leave_to_the_program, TRUE);
    const DWORD before = input_mode();
    std::wstring command = program_command_line(first + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
        FALSE) {
        (void)std::fprintf(stderr, "console_mode_probe: cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    wait_for(process.hProcess, breaks ? argv[2] : nullptr);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const DWORD after = input_mode();

    FILE* report = std::fopen(report_name, "wb");
    if (report == nullptr) {
        return 2;
    }
    const bool written = std::fprintf(report, "%lx %lx\n", before, after) > 0;
    if (std::fclose(report) != 0 || !written) {
        return 2;
    }
    return static_cast<int>(status);
}
