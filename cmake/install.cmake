# Install rules and the Debian package: bst into bin/, its manual page into
# share/man/man1/.  `cmake --install BUILD --prefix DIR` installs both;
# `cpack -G DEB` in the build directory makes the .deb.
include(GNUInstallDirs)

install(TARGETS bst RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/bst.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(BST_PACKAGE_MAINTAINER "bst developers <bst@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BST_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "bst asks for eleven whole numbers, reports for each whether it is already
in a binary search tree, inserts the new ones, lists the tree's keys in
ascending order and exits with the code of the key pressed at the end.
Its messages are Simplified Chinese: GB2312 on pipes and files, the
locale's character set on a terminal.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program links only the C library.  dpkg-shlibdeps (dpkg-dev) and file
# work out the libc6 version it needs; without them, any libc6 is named.
find_program(BST_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(BST_FILE_COMMAND file)
if(BST_DPKG_SHLIBDEPS AND BST_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()

include(CPack)
