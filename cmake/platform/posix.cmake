# POSIX: the native build, its suite run on the host, installed and packaged
# for Debian.
set(bst_default_build_type RelWithDebInfo)
set(bst_tests tests)
set(bst_packaging ${PROJECT_SOURCE_DIR}/cmake/install.cmake)

# _FORTIFY_SOURCE needs an optimised build, and some compilers define it
# already.
if(BST_HARDEN)
  add_compile_options(-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Link-time optimisation where the compiler has it: a run is mostly
# start-up (scripts/benchmark), and inlining across the layers' files takes
# some 400 instructions off it.  Not under the sanitizers or libFuzzer,
# whose instrumented builds are for finding faults, not for speed.  A
# -DCMAKE_INTERPROCEDURAL_OPTIMIZATION given decides instead.
if(NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION AND NOT BST_SANITIZE AND NOT BST_FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT bst_link_time_optimisation LANGUAGES CXX)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${bst_link_time_optimisation})
endif()
