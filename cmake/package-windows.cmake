# The Windows package: `cpack -G ZIP` in the Windows build tree makes
# bst-VERSION-win64.zip, holding bst.exe and the README.  bst.exe is linked
# statically and needs nothing beside it.
install(TARGETS bst RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)

include(CPack)
