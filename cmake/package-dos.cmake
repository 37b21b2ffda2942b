# The DOS package: `cpack -G ZIP` in the DOS build tree makes BST.ZIP, a
# name that DOS keeps as it is, laid out as FreeDOS packages are, so that
# FreeDOS's package tools (FDINST, FDNPKG) install it under %DOSDIR%:
#   BIN/BST.COM            the program
#   DOC/BST/README.TXT     for the DOS user who has only the zip (cmake/dos/)
#   DOC/BST/NUMBERS.TXT    the worked example, which README.TXT runs
#   DOC/BST/LICENSE.TXT    the licence
#   APPINFO/BST.LSM        the package's description, in the LSM format,
#                          named after the package as the tools look for it
#   SOURCE/BST/SOURCES.ZIP the sources (cmake/dos/repack-zip.cmake)
# The texts are ASCII with CR LF line ends, as DOS shows them.  Two builds
# of one release give the same bytes: the LSM's date is the release's, and
# cmake/dos/repack-zip.cmake packs the zip in a fixed order, every file
# dated as package-time.cmake says.
set(dos_sources ${PROJECT_SOURCE_DIR}/cmake/dos)
set(dos_files ${PROJECT_BINARY_DIR}/dos-package)

include(${PROJECT_SOURCE_DIR}/cmake/release.cmake)
bst_release_timestamp(BST_ENTERED_DATE "%Y-%m-%d")

configure_file(${dos_sources}/README.TXT.in ${dos_files}/README.TXT @ONLY NEWLINE_STYLE CRLF)
configure_file(${dos_sources}/BST.LSM.in ${dos_files}/BST.LSM @ONLY NEWLINE_STYLE CRLF)
# Neither holds an @: @ONLY changes nothing in them.
configure_file(${PROJECT_SOURCE_DIR}/tests/data/worked_example.in ${dos_files}/NUMBERS.TXT @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${dos_files}/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)

install(TARGETS bst RUNTIME DESTINATION BIN)
install(FILES ${dos_files}/README.TXT ${dos_files}/NUMBERS.TXT ${dos_files}/LICENSE.TXT DESTINATION DOC/BST)
install(FILES ${dos_files}/BST.LSM DESTINATION APPINFO)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME dos)
# BST.ZIP, as DOS names it.
set(CPACK_PACKAGE_FILE_NAME BST)
set(CPACK_ARCHIVE_FILE_EXTENSION .ZIP)
# For the sources that the package carries.
set(CPACK_BST_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_BST_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# BST.COM is the bare image: there is nothing to strip.
set(CPACK_STRIP_FILES OFF)
set(CPACK_POST_BUILD_SCRIPTS ${dos_sources}/repack-zip.cmake)

include(CPack)
