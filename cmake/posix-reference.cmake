# The reference for a cross build's bytes, included by its tests: the POSIX
# build of the same sources, built with the host's compiler into
# posix-reference/ of the including directory, as the target
# posix_reference.  Sets bst_posix_reference to the program.
include(ExternalProject)
ExternalProject_Add(
  posix_reference
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/posix-reference
  CMAKE_ARGS -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release -DBST_WERROR=${BST_WERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
set(bst_posix_reference ${CMAKE_CURRENT_BINARY_DIR}/posix-reference/bst)
