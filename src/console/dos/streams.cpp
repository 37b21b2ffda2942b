// Standard input and output on DOS, through handles 0, 1 and 2 (int 21h):
// the bytes go both ways as they are.  DOS tells a console from a file by
// the handle's device information, so that the console gets each message
// at once and a file the buffered bytes.
//
// A break at a prompt ends the program.  A real DOS sees Ctrl-C or
// Ctrl-Break in its line input itself and ends the program through int 23h;
// a DOS that hands Ctrl-C on as the byte 03h and ignores Ctrl-Break
// (DOSBox) gives the line back once Enter ends it, and then the program
// ends itself as DOS would: "^C" and a line end on the console, exit
// status 3, what FreeDOS gives for a break.  Ending through 4Ch, not by
// raising int 23h, which hangs DOSBox, lets a batch file go on.  From a
// file, 03h is a byte like any other.
#include <cstdint>

#include "../backend.h"
#include "dos_call.h"

namespace {

// One call moves at most this many bytes (CX is 16 bits).
constexpr std::size_t largest_transfer = 0x8000;

// Why the last write failed: a DOS error code, or disk_full for a write that
// DOS took short without an error.
constexpr std::uint16_t disk_full = 0;
std::uint16_t output_error = disk_full;

constexpr std::uint8_t ctrl_c = 0x03;
// FreeDOS's status for a program ended by a break.
constexpr std::uint16_t end_for_break = 0x4C03;

bool write_handle(std::uint16_t handle, const char* bytes, std::size_t size)
{
    // Never a call with CX = 0: on a file, that cuts it off at the position.
    while (size > 0) {
        const std::size_t chunk = size < largest_transfer ? size : largest_transfer;
        dos_registers registers{0x4000, handle, static_cast<std::uint16_t>(chunk), offset_of(bytes)};
        if (!call_dos(registers)) {
            output_error = registers.ax;
            return false;
        }
        if (registers.ax == 0) {
            output_error = disk_full;
            return false;
        }
        bytes += registers.ax;
        size -= registers.ax;
    }
    return true;
}

struct error_reason {
    std::uint16_t code;
    const char* text;
};

// DOS has no text for its errors; these are the ones a write can meet.
constexpr error_reason error_reasons[] = {
    {disk_full, "disk full"},
    {5, "access denied"},
    {6, "invalid handle"},
};

}  // namespace

bool stdout_is_console()
{
    return console_information(output_handle, is_console_output) != 0;
}

bool show_on_console(const char* gb2312, std::size_t size)
{
    // The console shows the bytes in its own code page: Chinese where a
    // Chinese DOS or a GB2312 code page is loaded.  Nothing is changed here.
    return write_stdout(gb2312, size);
}

bool write_stdout(const char* bytes, std::size_t size)
{
    return write_handle(output_handle, bytes, size);
}

const char* output_error_reason()
{
    for (const error_reason& reason : error_reasons) {
        if (reason.code == output_error) {
            return reason.text;
        }
    }
    static char other[message_capacity];
    other[format_message("DOS error %d", static_cast<std::int16_t>(output_error), other)] = '\0';
    return other;
}

void write_error_line(const char* text, std::size_t size)
{
    (void)(write_handle(error_handle, text, size) && write_handle(error_handle, "\r\n", 2));
}

std::size_t read_stdin(unsigned char* buffer, std::size_t size)
{
    // From the console, DOS reads a line with its own editing and echo.
    const bool from_console = console_information(input_handle, is_console_input) != 0;
    // A Ctrl-Break from before the read is DOS's to take, and stays set.
    const bool earlier_break = from_console && exchange_bios_break(false);
    const std::size_t chunk = size < largest_transfer ? size : largest_transfer;
    dos_registers registers{0x3F00, input_handle, static_cast<std::uint16_t>(chunk), offset_of(buffer)};
    const std::size_t got = call_dos(registers) ? registers.ax : 0;
    if (from_console) {
        bool broken = exchange_bios_break(earlier_break);
        for (std::size_t i = 0; i < got; ++i) {
            broken = broken || buffer[i] == ctrl_c;
        }
        if (broken) {
            // Handle 0 is the console here, whatever standard output is.
            (void)write_handle(input_handle, "^C\r\n", 4);
            dos_registers end{end_for_break, 0, 0, 0};
            (void)call_dos(end);
        }
    }
    return got;
}

void unread_stdin(std::size_t count)
{
    // A device (the console, NUL, a serial line) has no position to go back to.
    if ((device_information(input_handle) & is_device) != 0) {
        return;
    }
    // CX:DX is the signed 32-bit distance from the current position.
    const auto distance = static_cast<std::uint32_t>(-static_cast<std::int32_t>(count));
    dos_registers registers{0x4201, input_handle, static_cast<std::uint16_t>(distance >> 16),
                            static_cast<std::uint16_t>(distance)};
    (void)call_dos(registers);
}
