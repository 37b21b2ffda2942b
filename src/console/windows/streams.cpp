// Standard input and output on Windows.  Files and pipes get the program's
// own bytes both ways, untouched by any text mode; a console is shown the
// text as UTF-16, so that it reads right whatever the console's code page,
// which is never changed (the change would outlive the program).
#include <windows.h>

#include "../backend.h"
#include "gb2312.h"

namespace {

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    // A console handle has a mode; a file, a pipe or NUL does not.  (The C
    // runtime's _isatty calls NUL a terminal.)
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool is_usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Why the last write to standard output failed, for output_error_reason.
DWORD output_error = ERROR_SUCCESS;

bool write_console(HANDLE console, const wchar_t* text, std::size_t length)
{
    while (length > 0) {
        DWORD written = 0;
        if (WriteConsoleW(console, text, static_cast<DWORD>(length), &written, nullptr) == FALSE || written == 0) {
            output_error = GetLastError();
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

// Writes all of the bytes to a file or a pipe; ERROR_SUCCESS, or the error
// that stopped it.
DWORD write_all(HANDLE handle, const char* bytes, std::size_t size)
{
    if (!is_usable(handle)) {
        return ERROR_INVALID_HANDLE;
    }
    while (size > 0) {
        DWORD written = 0;
        if (WriteFile(handle, bytes, static_cast<DWORD>(size), &written, nullptr) == FALSE) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes += written;
        size -= written;
    }
    return ERROR_SUCCESS;
}

// Typing into a console gives characters, not bytes.  The number read wants
// bytes: ASCII as it is and the rest in code page 936, as a GBK terminal
// sends them.  None of those bytes is a digit, a sign or white space: the
// conversion takes no best fit, which would make `²` a 2.
std::size_t read_console(HANDLE console, unsigned char* buffer, std::size_t size)
{
    wchar_t typed[1024];
    // Each character becomes at most two bytes.
    const DWORD room = static_cast<DWORD>(size / 2 < 1024 ? size / 2 : 1024);
    DWORD count = 0;
    if (ReadConsoleW(console, typed, room, &count, nullptr) == FALSE || count == 0) {
        return 0;
    }
    return typed_to_gbk(typed, count, buffer, size);
}

}  // namespace

bool stdout_is_console()
{
    return is_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool show_on_console(const char* gb2312, std::size_t size)
{
    if (size == 0) {
        return true;
    }
    wchar_t text[message_capacity];
    const std::size_t length = gb2312_to_utf16(gb2312, size, text, message_capacity);
    if (length == 0) {
        // Not GB2312: the message is lost as surely as by a failed write.
        output_error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
    }
    return write_console(GetStdHandle(STD_OUTPUT_HANDLE), text, length);
}

bool write_stdout(const char* bytes, std::size_t size)
{
    // A closed pipe or a full disk: the rest is dropped.
    output_error = write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size);
    return output_error == ERROR_SUCCESS;
}

const char* output_error_reason()
{
    static char reason[256];
    // In English, as the POSIX build's C locale reports it.  A system
    // without English text gets the number.
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, output_error,
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reason, sizeof reason, nullptr);
    if (size == 0) {
        wsprintfA(reason, "error %lu", output_error);
        return reason;
    }
    // Windows ends the text with a line end of its own.
    while (size > 0 && (reason[size - 1] == '\r' || reason[size - 1] == '\n')) {
        reason[--size] = '\0';
    }
    return reason;
}

void write_error_line(const char* text, std::size_t size)
{
    // One write, so that the line cannot be split by another writer.
    char line[message_capacity + 2];
    const std::size_t length = size < message_capacity ? size : message_capacity;
    CopyMemory(line, text, length);
    line[length] = '\r';
    line[length + 1] = '\n';
    (void)write_all(GetStdHandle(STD_ERROR_HANDLE), line, length + 2);
}

std::size_t read_stdin(unsigned char* buffer, std::size_t size)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!is_usable(input)) {
        return 0;
    }
    if (is_console(input)) {
        return read_console(input, buffer, size);
    }
    DWORD got = 0;
    // The end of a file reads as 0 bytes, a pipe's as ERROR_BROKEN_PIPE; any
    // other failure also means no more numbers.
    if (ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr) == FALSE) {
        return 0;
    }
    return got;
}

void unread_stdin(std::size_t count)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Only a disk file has a position; a pipe's or a console's bytes, once
    // read, are gone.
    if (!is_usable(input) || GetFileType(input) != FILE_TYPE_DISK) {
        return;
    }
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(count);
    SetFilePointerEx(input, back, nullptr, FILE_CURRENT);
}
