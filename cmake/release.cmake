# The release's time, 2026-12-22 00:00 UTC (`date -u -d 2026-12-22 +%s`):
# the date that the packages give (the Debian changelog's, the DOS LSM's),
# and the time of every file in them, so that two builds of one release give
# the same bytes.
set(BST_RELEASE_TIME 1797897600)

# bst_release_timestamp(VARIABLE FORMAT): the release's time in
# string(TIMESTAMP)'s FORMAT, UTC.  string(TIMESTAMP) tells the time that
# SOURCE_DATE_EPOCH names.
function(bst_release_timestamp variable format)
  set(outer_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${BST_RELEASE_TIME})
  string(TIMESTAMP timestamp "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${outer_source_date_epoch}")
  set(${variable} "${timestamp}" PARENT_SCOPE)
endfunction()

# Read by cpack: it stamps every file with the time SOURCE_DATE_EPOCH names,
# the release's unless the one who packages names another.
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-time.cmake.in ${PROJECT_BINARY_DIR}/package-time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package-time.cmake)
