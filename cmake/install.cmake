# Install rules and the Debian package: bst into bin/, its manual page into
# share/man/man1/.  `cmake --install BUILD --prefix DIR` installs both;
# `cpack -G DEB` in the build directory makes the .deb, which holds, as Debian
# wants them, the page gzipped, a copyright file and a changelog in
# share/doc/bst/.  Those are the "debian" component, which a plain install
# leaves out.
include(GNUInstallDirs)

# A Release build installs a stripped program, as `cmake --install --strip`
# does: nothing in it is for a debugger.  Set before the program's own rule,
# which reads it.
install(CODE [[
  if(CMAKE_INSTALL_CONFIG_NAME MATCHES "^(Release|MinSizeRel)$")
    set(CMAKE_INSTALL_DO_STRIP ON)
  endif()]]
  COMPONENT program)
install(TARGETS bst RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/man/bst.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT page)

# A placeholder that lintian rejects (bogus-mail-host): whoever builds the
# package names the maintainer, as the README's package command does.
set(BST_PACKAGE_MAINTAINER "bst packager <packager@localhost>"
    CACHE STRING "Maintainer named in the Debian package, as \"Name <address>\"")
# A Debian revision, as for any upstream release, and so changelog.Debian.gz.
# It starts with 0, as packages do that are not in Debian's archive: there
# was no upload to Debian, and so no bug for one to close.
set(BST_DEBIAN_RELEASE 0bst1)
set(BST_DEBIAN_VERSION ${PROJECT_VERSION}-${BST_DEBIAN_RELEASE})
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
bst_release_timestamp(BST_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")

# The copyright file in Debian's machine-readable form, its licence text
# taken from LICENSE: the permission and the disclaimer, each line indented,
# empty ones as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE BST_LICENSE_TEXT)
string(FIND "${BST_LICENSE_TEXT}" "Permission is hereby granted" permission_at)
string(SUBSTRING "${BST_LICENSE_TEXT}" ${permission_at} -1 BST_LICENSE_TEXT)
string(STRIP "${BST_LICENSE_TEXT}" BST_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" BST_LICENSE_TEXT "${BST_LICENSE_TEXT}")
string(REPLACE "\n" "\n " BST_LICENSE_TEXT " ${BST_LICENSE_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(debian_files ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${debian_files}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_files}/changelog.Debian @ONLY)

# Gzipped as Debian does it (-9n: best, no name or time stamp, so the same
# bytes every time), when the package is made, so that a plain build needs
# no gzip.
install(CODE "
  foreach(file man/bst.1 ${debian_files}/changelog.Debian)
    get_filename_component(name \"\${file}\" NAME)
    execute_process(COMMAND gzip -9n -c \"\${file}\" OUTPUT_FILE \"${debian_files}/\${name}.gz\"
                    WORKING_DIRECTORY \"${PROJECT_SOURCE_DIR}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip -9n \${file} failed\")
    endif()
  endforeach()"
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${debian_files}/bst.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${debian_files}/copyright ${debian_files}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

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
# One package of the program and the Debian files; the plain page stays out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
# The same modes whatever the packager's umask: the directories in the
# package, and the package's own members.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/directory-modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/member-modes.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BST_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's buildstream installs a /usr/bin/bst too: said up front, apt and
# dpkg refuse the pair before unpacking anything.
set(CPACK_DEBIAN_PACKAGE_CONFLICTS buildstream)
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
