# The web package: `cpack -G ZIP` in the web build tree makes
# bst-VERSION-web.zip, which unpacks into one folder, bst-VERSION-web/:
#   bst/                          the page's folder: open bst/index.html, or serve it
#   README.txt                    how to open or serve it, in English and Chinese
#   LICENSE.txt                   bst's licence
#   LICENSE-xterm.js.txt          the licences of xterm.js and of its fit
#   LICENSE-xterm-addon-fit.txt   add-on, which terminal.js in the folder holds
# The texts have README.txt's CR LF line ends.
# Two builds of one release give the same bytes: cmake/repack-zip.cmake
# packs the zip in a fixed order, every file dated as package-time.cmake says.
set(web_sources ${PROJECT_SOURCE_DIR}/cmake/web)
set(web_files ${PROJECT_BINARY_DIR}/web-package)

include(${PROJECT_SOURCE_DIR}/cmake/release.cmake)

# CR LF, as Notepad shows it, and a byte order mark in the source, by which
# Notepad and browsers tell UTF-8 from the local code page (GBK in China).
configure_file(${web_sources}/README.txt.in ${web_files}/README.txt @ONLY NEWLINE_STYLE CRLF)

# bst_copy_with_cr_lf(SOURCE DESTINATION): SOURCE's text as it is, with CR LF
# line ends (configure_file would replace what looks like a variable).
function(bst_copy_with_cr_lf source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
bst_copy_with_cr_lf(${PROJECT_SOURCE_DIR}/LICENSE ${web_files}/LICENSE.txt)
bst_copy_with_cr_lf(${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm/LICENSE ${web_files}/LICENSE-xterm.js.txt)
bst_copy_with_cr_lf(${PROJECT_SOURCE_DIR}/node_modules/@xterm/addon-fit/LICENSE ${web_files}/LICENSE-xterm-addon-fit.txt)

get_property(page_files GLOBAL PROPERTY bst_page_files)
install(FILES ${bst_page_dir}/bst.js ${page_files} DESTINATION bst)
install(FILES ${web_files}/README.txt ${web_files}/LICENSE.txt ${web_files}/LICENSE-xterm.js.txt
              ${web_files}/LICENSE-xterm-addon-fit.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_POST_BUILD_SCRIPTS ${web_sources}/repack-zip.cmake)

include(CPack)
