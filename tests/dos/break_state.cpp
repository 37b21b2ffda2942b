// STATE.COM, a helper of the DOS suite: writes one line of what a program
// may change to handle breaks, so that the state before a run of BST.COM
// and after it can be compared: the int 1Bh and int 23h vectors, BREAK,
// the console's device information (through handle 0), and the BIOS's
// break flag.  `STATE ON` turns BREAK on first, so that a program that
// turns it off and leaves it so is seen.
#include <cstdint>

#include "command_tail.h"
#include "console/dos/dos_call.h"

namespace {

char line[64];
int size = 0;

void hex(std::uint16_t value)
{
    for (int shift = 12; shift >= 0; shift -= 4) {
        line[size++] = "0123456789ABCDEF"[(value >> shift) & 15];
    }
    line[size++] = ' ';
}

void vector(std::uint8_t number)
{
    const far_address found = interrupt_vector(number);
    hex(found.segment);
    hex(found.offset);
}

}  // namespace

int main()
{
    if (first_argument_character() != 0) {
        dos_registers on{0x3301, 0, 0, 1};
        (void)call_dos(on);
    }
    vector(0x1B);
    vector(0x23);
    dos_registers state{0x3300, 0, 0, 0};
    (void)call_dos(state);
    hex(state.dx & 0xFF);
    hex(device_information(0));
    const bool break_flag = exchange_bios_break(false);
    (void)exchange_bios_break(break_flag);
    hex(break_flag ? 1 : 0);
    line[size++] = '\r';
    line[size++] = '\n';
    dos_registers write{0x4000, 1, static_cast<std::uint16_t>(size), offset_of(line)};
    (void)call_dos(write);
    return 0;
}
