// Standard input and output on POSIX: plain read(2) and write(2) that wait
// out EINTR and a descriptor left non-blocking, and a terminal shown the
// text in its own character set.
#include <iconv.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../backend.h"
#include "terminal_charset.h"

namespace {

// iconv's own "no converter" value: a fixed pointer, not a pointer to const.
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr,misc-misplaced-const)

// The converter to the terminal's character set; no_converter where the
// bytes go out unchanged.
iconv_t to_terminal = no_converter;

// Why the last write to standard output failed, for output_error_reason.
int output_error = 0;

// A parent may hand over a descriptor with O_NONBLOCK set; EAGAIN then
// means "not yet", never "no more".  Returns false when it cannot wait.
bool wait_until_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool should_retry(int fd, short events)
{
    if (errno == EINTR) {
        return true;
    }
    return (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, events);
}

// Writes all of the bytes to fd; 0, or the errno that stopped it.
int write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (should_retry(fd, POLLOUT)) {
                continue;
            }
            return errno;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

bool stdout_is_console()
{
    if (isatty(STDOUT_FILENO) == 0) {
        return false;
    }
    if (terminal_charset() != charset_kind::gb2312) {
        to_terminal = iconv_open(terminal_codeset(), "GB2312");
    }
    return true;
}

bool show_on_console(const char* gb2312, std::size_t size)
{
    // A message that does not convert (a locale whose set lacks Chinese)
    // goes out as GB2312.
    if (to_terminal != no_converter) {
        char converted[message_capacity * 2];
        char* in = const_cast<char*>(gb2312);  // iconv does not write its input
        std::size_t in_left = size;
        char* out = converted;
        std::size_t out_left = sizeof converted;
        if (iconv(to_terminal, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) {
            return write_stdout(converted, sizeof converted - out_left);
        }
        iconv(to_terminal, nullptr, nullptr, nullptr, nullptr);
    }
    return write_stdout(gb2312, size);
}

bool write_stdout(const char* bytes, std::size_t size)
{
    output_error = write_all(STDOUT_FILENO, bytes, size);
    return output_error == 0;
}

const char* output_error_reason()
{
    // In the C locale's words: only LC_CTYPE is ever taken from the
    // environment, so strerror is not translated.
    return std::strerror(output_error);
}

void write_error_line(const char* text, std::size_t size)
{
    // One write, so that the line cannot be split by another writer; room
    // for the text, its line end and snprintf's terminating zero.
    char line[message_capacity + 2];
    const std::size_t kept = std::min(size, message_capacity);
    const int length = std::snprintf(line, sizeof line, "%.*s\n", static_cast<int>(kept), text);
    if (length > 0) {
        (void)write_all(STDERR_FILENO, line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
    }
}

std::size_t read_stdin(unsigned char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // Any other error (closed, a directory) means no more numbers.
        if (!should_retry(STDIN_FILENO, POLLIN)) {
            return 0;
        }
    }
}

void unread_stdin(std::size_t count)
{
    // Fails with ESPIPE on a pipe or a terminal, where nothing can be given
    // back; that is no error of the dialogue's.
    (void)lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
}
