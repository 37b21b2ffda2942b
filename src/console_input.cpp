// Standard input as the text stream that the numbers are read from.
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "console_output.h"

namespace {

unsigned char buffer[4096];

bool refill_from_stdin(text_stream& stream)
{
    // The user, or a program on the other end of a pipe, must see the
    // prompt before being waited for.
    console_flush();
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            stream.next = buffer;
            stream.end = buffer + got;
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of input, or an input that cannot be read at all (closed, a
        // directory): either way no more numbers will come.
        return false;
    }
}

text_stream standard_input{buffer, buffer, false, refill_from_stdin};

}  // namespace

read_outcome console_read_number(std::int16_t& value)
{
    return read_decimal(standard_input, value);
}
