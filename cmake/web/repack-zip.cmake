# Run by cpack once it has made the web zip (CPACK_POST_BUILD_SCRIPTS): the
# same bytes from every build of one release (cmake/repack-zip.cmake), with
# the names as they are: the page's are no DOS names.
include(${CMAKE_CURRENT_LIST_DIR}/../repack-zip.cmake)
bst_repack_zip()
