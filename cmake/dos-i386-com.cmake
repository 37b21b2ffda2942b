# Builds BST.COM, a 16-bit real-mode DOS program, with the host's g++ and
# GNU ld (Debian: g++-multilib for the 32-bit headers):
#   cmake -S . -B build-dos --toolchain cmake/dos-i386-com.cmake && cmake --build build-dos
# The compiler's 16-bit mode emits 386 code with operand and address size
# prefixes, so BST.COM needs a 386 or newer.  The runtime, the start-up and
# the layout of the image (src/console/dos/com.ld) are the program's own.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
# The platform: src/console/dos/ and cmake/platform/dos.cmake.
set(BST_PLATFORM dos)

find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)

# Freestanding: no C or C++ library, no exceptions or run-time types, no
# unwind tables or position-independent code, which real mode has no use
# for.  The sections let the link drop what nothing calls.  The calling
# convention is cmake/platform/dos.cmake's, where every build tree reads it.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -ffunction-sections -fdata-sections")
# No libgcc either: it is 32-bit protected-mode code, wrong in a 16-bit
# segment, so a call into it must fail the link rather than crash.  The link
# writes ELF only on the way to the bare image (cmake/platform/dos.cmake):
# it needs no build id, and its one segment is code and data at once, as a
# .COM's is, which ld would warn of.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")

# The compiler check links nothing: a program needs the runtime to link.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
