// Standard output: buffered on pipes and files, written at once to a
// terminal, and shown there in the terminal's own character set.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console.h"
#include "console_output.h"
#include "message_format.h"
#include "terminal_charset.h"

namespace {

enum class destination { undecided, file, terminal };

destination stdout_is = destination::undecided;

// iconv's own "no converter" value: a fixed pointer, not a pointer to const.
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr,misc-misplaced-const)

// On a terminal that does not show GB2312 as it is: the converter to its
// character set; no_converter where the bytes go out unchanged.
iconv_t to_terminal = no_converter;

char pending[4096];
std::size_t pending_size = 0;

// Write errors (standard output closed or full) cannot be reported anywhere
// and must not stop the dialogue, so the bytes are dropped.
void write_all(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void decide_destination()
{
    if (isatty(STDOUT_FILENO) == 0) {
        stdout_is = destination::file;
        return;
    }
    stdout_is = destination::terminal;
    if (terminal_charset() != charset_kind::gb2312) {
        to_terminal = iconv_open(terminal_codeset(), "GB2312");
    }
}

// Writes a message to the terminal in its character set; a message that does
// not convert (a locale whose set lacks Chinese) goes out as GB2312.
void write_to_terminal(char* message, std::size_t size)
{
    if (to_terminal != no_converter) {
        char converted[message_capacity * 2];
        char* in = message;
        std::size_t in_left = size;
        char* out = converted;
        std::size_t out_left = sizeof converted;
        if (iconv(to_terminal, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) {
            write_all(converted, sizeof converted - out_left);
            return;
        }
        iconv(to_terminal, nullptr, nullptr, nullptr, nullptr);
    }
    write_all(message, size);
}

}  // namespace

void console_print(const char* format, std::int16_t value)
{
    if (stdout_is == destination::undecided) {
        decide_destination();
    }
    char message[message_capacity];
    const std::size_t size = format_message(format, value, message);
    if (stdout_is == destination::terminal) {
        write_to_terminal(message, size);
        return;
    }
    if (pending_size + size > sizeof pending) {
        console_flush();
    }
    for (std::size_t i = 0; i < size; ++i) {
        pending[pending_size++] = message[i];
    }
}

void console_flush()
{
    write_all(pending, pending_size);
    pending_size = 0;
}
