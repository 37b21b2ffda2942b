# The Windows package: `cpack -G ZIP` in the Windows build tree makes
# bst-VERSION-win64.zip for a Windows user, which unpacks into one folder,
# bst-VERSION-win64\, as portable programs do: bst.exe, linked statically so
# that it needs nothing beside it; README.txt, written for Windows, with
# numbers.txt (the worked example) to try it on; and LICENSE.txt, the
# notice the licence asks to go with every copy.  The text files have CR LF
# line ends, for Notepad and cmd.exe's `type`.  bst.exe carries a version
# resource, from cmake/windows/version.rc.in.  Two builds of one release
# give the same bytes: bst.exe bears no link time
# (cmake/platform/windows.cmake), and cmake/repack-zip.cmake packs the zip
# in a fixed order, every file dated as package-time.cmake says.
set(windows_sources ${PROJECT_SOURCE_DIR}/cmake/windows)
set(windows_files ${PROJECT_BINARY_DIR}/windows)

include(${PROJECT_SOURCE_DIR}/cmake/release.cmake)

# The version resource, compiled by mingw-w64's windres into bst.exe.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE BST_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(BST_VERSION_NUMBERS ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND BST_VERSION_NUMBERS ",0")
  else()
    string(APPEND BST_VERSION_NUMBERS ",${PROJECT_VERSION_${part}}")
  endif()
endforeach()
configure_file(${windows_sources}/version.rc.in ${windows_files}/version.rc @ONLY)
target_sources(bst PRIVATE ${windows_files}/version.rc)

# README.txt is UTF-8 for its Chinese, with the byte order mark by which
# Notepad and PowerShell tell UTF-8 from the ANSI code page.
file(READ ${windows_sources}/README.txt.in readme)
string(ASCII 239 187 191 utf8_byte_order_mark)
file(CONFIGURE OUTPUT ${windows_files}/README.txt CONTENT "${utf8_byte_order_mark}${readme}" @ONLY NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_sources}/README.txt.in)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_files}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/tests/data/worked_example.in ${windows_files}/numbers.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS bst RUNTIME DESTINATION .)
install(FILES ${windows_files}/README.txt ${windows_files}/numbers.txt ${windows_files}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${windows_sources}/repack-zip.cmake)

include(CPack)
