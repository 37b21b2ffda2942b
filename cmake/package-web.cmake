# The web package: `cpack -G ZIP` in the web build tree makes
# bst-VERSION-web.zip:
#   bst/                    the page's folder: open bst/index.html, or serve it
#   README.txt              how to open or serve it
#   LICENSE.txt             bst's licence
#   LICENSE-xterm.js.txt    the licence of xterm.js, which the folder holds
configure_file(${PROJECT_SOURCE_DIR}/cmake/web/README.txt.in ${PROJECT_BINARY_DIR}/web-package/README.txt @ONLY)

install(DIRECTORY ${bst_page_dir}/ DESTINATION bst)
install(FILES ${PROJECT_BINARY_DIR}/web-package/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm/LICENSE DESTINATION . RENAME LICENSE-xterm.js.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)

include(CPack)
