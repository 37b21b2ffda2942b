// SCREEN.COM, a helper of the DOS suite.  `SCREEN 50` sets the 80 x 50 text
// mode (cleared), so that a whole dialogue fits on the screen; `SCREEN`
// writes the text screen's characters, read from text-mode memory at
// B800:0000, to standard output: each row as its bytes, then CR LF.
#include <cstdint>

#include "command_tail.h"
#include "console/dos/dos_call.h"

namespace {

// Reads a byte at segment:offset through FS, which the compiler never uses.
std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset)
{
    std::uint16_t value = 0;
    asm volatile(
        "movw %1, %%fs\n\t"
        "movzbw %%fs:(%2), %0"
        : "=r"(value)
        : "r"(segment), "b"(offset));
    return static_cast<std::uint8_t>(value);
}

void set_fifty_rows()
{
    // Mode 3 (80 x 25 colour text), then the 8 x 8 font, which gives 50 rows.
    std::uint16_t ax = 0x0003;
    asm volatile("int $0x10" : "+a"(ax) : : "memory");
    ax = 0x1112;
    std::uint16_t bx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "memory");
}

char row[82];

}  // namespace

int main()
{
    if (first_argument_character() != 0) {
        set_fifty_rows();
        return 0;
    }
    // The BIOS's own count: the rows less one at 0040:0084, the columns at 0040:004A.
    const int rows = far_byte(0x40, 0x84) + 1;
    const int columns = far_byte(0x40, 0x4A);
    for (int r = 0; r < rows; ++r) {
        int size = 0;
        for (int c = 0; c < columns && c < 80; ++c) {
            row[size++] = static_cast<char>(far_byte(0xB800, static_cast<std::uint16_t>((r * columns + c) * 2)));
        }
        row[size++] = '\r';
        row[size++] = '\n';
        dos_registers write{0x4000, 1, static_cast<std::uint16_t>(size), offset_of(row)};
        (void)call_dos(write);
    }
    return 0;
}
