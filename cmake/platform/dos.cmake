# DOS: BST.COM, built by cmake/dos-i386-com.cmake, its suite run in DOSBox,
# packed as a FreeDOS-style ZIP.
# A .COM must fit one 64 KiB segment, its data and stack included.
set(bst_default_build_type MinSizeRel)
set(bst_tests tests/dos)
set(bst_packaging ${PROJECT_SOURCE_DIR}/cmake/package-dos.cmake)

# Built for size whatever build type is asked for: Release's -O3 nearly
# doubles BST.COM, and a debugger has nothing to read in a bare image.  The
# options come after the build type's flags, so this -Os is the one that
# counts.  Arguments go in registers (up to three) and the stack is kept to
# 4-byte alignment, which makes the image smaller: safe, as every function
# linked is built here with the same flags (no libgcc, no C library), the
# start-up calls only functions without arguments, and the one assembly
# function that C calls with arguments (the tests' run_child) says it takes
# them on the stack.  Here, not in the toolchain's CMAKE_CXX_FLAGS_INIT,
# which a build tree reads only when it is first configured: a change
# reaches every tree, an old one too.
add_compile_options(-Os -mregparm=3 -mpreferred-stack-boundary=2)

# Every program of the build (BST.COM and the tests' helpers) is a .COM,
# linked by src/console/dos/com.ld.  The link writes ELF, as --gc-sections
# drops nothing from a binary image; the bare image that DOS loads is then
# taken out of it, in place.
list(APPEND CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_OBJCOPY} -O binary <TARGET> <TARGET>")
