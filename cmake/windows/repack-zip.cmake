# Run by cpack once it has made the Windows zip (CPACK_POST_BUILD_SCRIPTS):
# the same bytes from every build of one release (cmake/repack-zip.cmake),
# with the names as they are: bst.exe's folder is no DOS name.
include(${CMAKE_CURRENT_LIST_DIR}/../repack-zip.cmake)
bst_repack_zip()
