// The two doors to DOS and the BIOS that the backend uses: int 21h (DOS's
// functions) and int 16h (the BIOS keyboard), with the registers they read
// and write.  Pointers go in as offsets: DS and ES are the program's segment.
#pragma once

#include <cstdint>

struct dos_registers {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
};

// The offset of a pointer into the program's segment, for DX and friends.
inline std::uint16_t offset_of(const void* pointer)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Calls int 21h; returns false when DOS reports an error (carry set), with
// its code in ax.
inline bool call_dos(dos_registers& registers)
{
    bool failed = false;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx)
                 :
                 : "memory");
    return !failed;
}

// Calls int 16h with AH = function; returns AX.  For the functions that
// look at the buffer without taking the key (01h, 11h), key_waiting tells
// whether one is there (zero flag clear).
inline std::uint16_t call_keyboard(std::uint8_t function, bool& key_waiting)
{
    std::uint16_t ax = static_cast<std::uint16_t>(function << 8);
    bool empty = false;
    asm volatile("int $0x16" : "=@ccz"(empty), "+a"(ax) : : "memory");
    key_waiting = !empty;
    return ax;
}
