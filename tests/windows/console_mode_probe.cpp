// console_mode_probe REPORT PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM in this console, as cmd.exe would, and writes the console's
// input mode before and after it to the file REPORT ("before after", in
// hex); exits with PROGRAM's exit status.  Only a process in the same
// console sees what PROGRAM left behind: a second wine start would get a
// console of its own, and under wine the terminal's settings are put back
// by wine itself, whatever the program did.
#include <windows.h>

#include <cstdio>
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

// The command line after the first two arguments, as it was given.
const wchar_t* program_command_line()
{
    const wchar_t* line = GetCommandLineW();
    for (int skipped = 0; skipped < 2 && *line != L'\0'; ++skipped) {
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        (void)std::fputs("usage: console_mode_probe REPORT PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    SetConsoleCtrlHandler(leave_to_the_program, TRUE);
    const DWORD before = input_mode();
    std::wstring command = program_command_line();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
        FALSE) {
        (void)std::fprintf(stderr, "console_mode_probe: cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const DWORD after = input_mode();

    FILE* report = std::fopen(argv[1], "wb");
    if (report == nullptr) {
        return 2;
    }
    const bool written = std::fprintf(report, "%lx %lx\n", before, after) > 0;
    if (std::fclose(report) != 0 || !written) {
        return 2;
    }
    return static_cast<int>(status);
}
