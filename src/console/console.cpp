// The console's shared code, the same on every platform, over the backend's
// primitives: messages formatted by one formatter, buffered on files and
// pipes and shown at once on a console; numbers read by one reader from
// standard input; the key wait and the status it gives.  Once standard
// output has failed for good, nothing more is written to it: the reason is
// reported once, and the exit status says so where no key is read.
#include "../console.h"

#include "backend.h"
#include "decimal_reader.h"

namespace {

enum class destination { undecided, file, console };

destination stdout_is = destination::undecided;
bool output_failed = false;
bool key_can_be_read = false;

// Messages bound for a file or a pipe are formatted straight into the
// buffer, at its end: no copy, and no memcpy to look up at start-up.
char pending[4096];
std::size_t pending_size = 0;

unsigned char input_buffer[4096];

// One line, err(3) style: the program, what failed, and the backend's why.
void report_output_error()
{
    constexpr char prefix[] = "bst: standard output: ";
    char line[message_capacity];
    std::size_t size = 0;
    for (const char* p = prefix; *p != '\0'; ++p) {
        line[size++] = *p;
    }
    for (const char* p = output_error_reason(); *p != '\0' && size < sizeof line; ++p) {
        line[size++] = *p;
    }
    write_error_line(line, size);
}

// Every write to standard output ends here.
void note_written(bool written)
{
    if (!written) {
        output_failed = true;
        report_output_error();
    }
}

void flush_output()
{
    if (pending_size > 0 && !output_failed) {
        note_written(write_stdout(pending, pending_size));
    }
    pending_size = 0;
}

bool refill_from_stdin(text_stream& stream)
{
    // The user, or a program on the other end of a pipe, must see the
    // prompt before being waited for.
    flush_output();
    const std::size_t got = read_stdin(input_buffer, sizeof input_buffer);
    stream.next = input_buffer;
    stream.end = input_buffer + got;
    return got > 0;
}

text_stream standard_input{input_buffer, input_buffer, false, refill_from_stdin};

}  // namespace

void console_print(const char* format, std::int16_t value)
{
    if (output_failed) {
        return;
    }
    if (stdout_is == destination::undecided) {
        stdout_is = stdout_is_console() ? destination::console : destination::file;
    }
    if (stdout_is == destination::console) {
        char message[message_capacity];
        const std::size_t size = format_message(format, value, message);
        note_written(show_on_console(message, size));
        return;
    }
    if (pending_size + message_capacity > sizeof pending) {
        flush_output();
    }
    // The free end of the buffer, room for the longest message.
    auto& free_end = *reinterpret_cast<char(*)[message_capacity]>(pending + pending_size);
    pending_size += format_message(format, value, free_end);
}

void console_read_number(std::int16_t& value)
{
    (void)read_decimal(standard_input, value);
}

void console_end_input()
{
    // What the window still holds was read but never used: a byte that
    // stopped the last read (a 0x1A included) and all after it.
    const auto unused = static_cast<std::size_t>(standard_input.end - standard_input.next);
    if (unused > 0) {
        unread_stdin(unused);
    }
    // Those bytes are the next reader's now, not this program's.
    standard_input.next = standard_input.end;
    standard_input.ended = true;
}

void console_prepare_key()
{
    key_can_be_read = begin_key_wait();
}

int console_read_key()
{
    // The text the key answers is all out before the wait begins.
    flush_output();
    if (!key_can_be_read) {
        // Nobody can press a key: a script sees only whether the output was lost.
        return output_failed ? 1 : 0;
    }
    return wait_for_key();
}
