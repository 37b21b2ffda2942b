// The doors to DOS and the BIOS that the backend uses: int 21h (DOS's
// functions) and int 16h (the BIOS keyboard), with the registers they read
// and write, the interrupt vectors, and the BIOS's break flag.  Pointers go
// in as offsets: DS and ES are the program's segment.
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

// A far address as an interrupt vector holds it.
struct far_address {
    std::uint16_t offset;
    std::uint16_t segment;
};

// The vector of interrupt `number` (35h, which gives it in ES:BX).
inline far_address interrupt_vector(std::uint8_t number)
{
    far_address found{};
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=d"(found.segment), "=b"(found.offset)
                 : "a"(0x3500 | number)
                 : "memory");
    return found;
}

// Points interrupt `number` at `handler`, which may lie in any segment (25h,
// DS:DX), as when a vector found before is put back.
inline void set_interrupt_vector(std::uint8_t number, far_address handler)
{
    asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(0x2500 | number), "c"(handler.segment), "d"(handler.offset)
                 : "memory");
}

// Points interrupt `number` at `handler`, in the program's segment (25h);
// false when DOS refuses.
inline bool point_interrupt_at(std::uint8_t number, const void* handler)
{
    dos_registers point{static_cast<std::uint16_t>(0x2500 | number), 0, 0, offset_of(handler)};
    return call_dos(point);
}

// Keeps the vector of interrupt `number` in `original`, then points it at
// `handler`, in the program's segment: in that order, so that a handler
// that goes on to the one it replaced never runs before it knows where
// that is.  False when DOS refuses.
inline bool hook_interrupt(std::uint8_t number, const void* handler, far_address& original)
{
    original = interrupt_vector(number);
    return point_interrupt_at(number, handler);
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

// The handle's device information (IOCTL 4400h), or 0 (a file) when DOS
// cannot tell.
inline std::uint16_t device_information(std::uint16_t handle)
{
    dos_registers registers{0x4400, handle, 0, 0};
    return call_dos(registers) ? registers.dx : 0;
}

// Bits of the device information.
constexpr std::uint16_t is_console_input = 0x01;
constexpr std::uint16_t is_console_output = 0x02;
constexpr std::uint16_t is_device = 0x80;

// The standard handles.
constexpr std::uint16_t input_handle = 0;
constexpr std::uint16_t output_handle = 1;
constexpr std::uint16_t error_handle = 2;

// The device information of a handle that is the console's input or output
// (role: is_console_input or is_console_output), or 0 for anything else.
inline std::uint16_t console_information(std::uint16_t handle, std::uint16_t role)
{
    const std::uint16_t information = device_information(handle);
    return (information & (is_device | role)) == (is_device | role) ? information : 0;
}

// Bit 7 of the BIOS data byte at 0040:0071, which the BIOS sets whenever
// Ctrl-Break is pressed and nothing but DOS clears: where a DOS never looks
// at it (DOSBox), it is the only trace of the key.  Reads it, and sets it to
// set.  FS is free: the compiler never uses it.
inline bool exchange_bios_break(bool set)
{
    std::uint8_t found = 0;
    asm volatile(
        "movw $0x40, %%ax\n\t"
        "movw %%ax, %%fs\n\t"
        "movb %%fs:0x71, %0\n\t"
        "andb $0x7f, %%fs:0x71\n\t"
        "orb %1, %%fs:0x71"
        : "=&q"(found)
        : "q"(static_cast<std::uint8_t>(set ? 0x80 : 0))
        : "ax", "memory");
    return (found & 0x80) != 0;
}
