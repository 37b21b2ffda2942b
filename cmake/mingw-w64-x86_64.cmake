# Cross-builds bst.exe for 64-bit Windows with mingw-w64 on Linux:
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
# CTest then runs the test programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(bst_mingw_triplet x86_64-w64-mingw32)
# The POSIX thread model first: its runtime is the one Debian builds the
# C++ library's threads against, and the tests' GoogleTest wants them.
find_program(CMAKE_CXX_COMPILER NAMES ${bst_mingw_triplet}-g++-posix ${bst_mingw_triplet}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${bst_mingw_triplet}-gcc-posix ${bst_mingw_triplet}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${bst_mingw_triplet}-windres)

# Libraries and headers come from the cross tree only; programs run here.
set(CMAKE_FIND_ROOT_PATH /usr/${bst_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps the 64-bit loader out of the PATH, beside the wine script.
find_program(BST_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(BST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BST_WINE})
endif()
