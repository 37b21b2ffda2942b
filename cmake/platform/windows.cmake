# Windows: cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake), its
# suite run under wine, packed as a ZIP.
set(bst_default_build_type RelWithDebInfo)
set(bst_tests tests/windows)
set(bst_packaging ${PROJECT_SOURCE_DIR}/cmake/package-windows.cmake)

# The C and C++ runtimes go into each .exe: nothing to ship beside it, and
# wine finds no DLL missing.  A flag of mingw-w64's, as it was before the
# platform had a file of its own.
if(MINGW)
  add_link_options(-static)
  # No link time in the PE header (0 instead), so that two builds give the
  # same bst.exe; the strip for the package then writes the release's time
  # there (SOURCE_DATE_EPOCH).
  add_link_options(-Wl,--no-insert-timestamp)
endif()
