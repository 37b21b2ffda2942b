// The final key: read from the console as input records, with the
// console's input mode put back as it was found on every way out.
//
// Key mode clears these input mode flags, all restored afterwards:
//   ENABLE_LINE_INPUT ENABLE_ECHO_INPUT  one unechoed key, no Enter needed
//   ENABLE_PROCESSED_INPUT               Ctrl-C as a key, not a break
//   ENABLE_VIRTUAL_TERMINAL_INPUT        keys as records, not as sequences
//
// Ctrl-C still reaches the program as a control event where the console
// sends one despite processed input being off (wine does); the control
// handler then reports it as the key.  Ctrl-Break, the console window being
// closed, logoff and shutdown end the program, with the mode put back first.
#include <windows.h>

#include "../backend.h"
#include "key_event.h"

namespace {

constexpr int ctrl_c = 3;

HANDLE key_console = nullptr;
DWORD original_mode = 0;
HANDLE ctrl_c_pressed = nullptr;

// Guards the two flags below against the control handler, which Windows
// runs on a thread of its own.
CRITICAL_SECTION mode_lock;
bool in_key_mode = false;
bool ending = false;

void leave_key_mode()
{
    if (in_key_mode) {
        SetConsoleMode(key_console, original_mode);
        in_key_mode = false;
    }
}

BOOL WINAPI on_control_event(DWORD event)
{
    if (event == CTRL_C_EVENT) {
        SetEvent(ctrl_c_pressed);
        return TRUE;
    }
    EnterCriticalSection(&mode_lock);
    leave_key_mode();
    ending = true;
    LeaveCriticalSection(&mode_lock);
    return FALSE;  // the next handler, in the end the system's, ends the process
}

HANDLE open_key_console()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0) {
        return input;
    }
    // Standard input is a file or a pipe: the key comes from the console the
    // user sits at, if there is one.
    HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

int next_key()
{
    HANDLE awaited[] = {key_console, ctrl_c_pressed};
    for (;;) {
        const DWORD ready = WaitForMultipleObjects(2, awaited, FALSE, INFINITE);
        if (ready == WAIT_OBJECT_0 + 1) {
            return ctrl_c;
        }
        if (ready != WAIT_OBJECT_0) {
            return 0;  // the console is gone
        }
        INPUT_RECORD records[16];
        DWORD count = 0;
        if (ReadConsoleInputW(key_console, records, 16, &count) == FALSE) {
            return 0;
        }
        for (DWORD i = 0; i < count; ++i) {
            const int code = key_code_of(records[i]);
            if (code != not_a_key) {
                return code;
            }
        }
    }
}

}  // namespace

bool begin_key_wait()
{
    key_console = open_key_console();
    if (key_console == nullptr || GetConsoleMode(key_console, &original_mode) == FALSE) {
        return false;
    }
    ctrl_c_pressed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ctrl_c_pressed == nullptr) {
        return false;
    }
    InitializeCriticalSection(&mode_lock);
    SetConsoleCtrlHandler(on_control_event, TRUE);
    const DWORD key_mode = original_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                               ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    EnterCriticalSection(&mode_lock);
    // A console that keeps its mode gets no wait.
    in_key_mode = !ending && SetConsoleMode(key_console, key_mode) != FALSE;
    const bool awaited = in_key_mode;
    LeaveCriticalSection(&mode_lock);
    // The keys typed during the dialogue are dropped.
    FlushConsoleInputBuffer(key_console);
    return awaited;
}

int wait_for_key()
{
    const int code = next_key();
    EnterCriticalSection(&mode_lock);
    // Also drops what is left of the key: its release, the second half of a
    // character outside the Basic Multilingual Plane.
    FlushConsoleInputBuffer(key_console);
    leave_key_mode();
    LeaveCriticalSection(&mode_lock);
    SetConsoleCtrlHandler(on_control_event, FALSE);
    return code;
}
