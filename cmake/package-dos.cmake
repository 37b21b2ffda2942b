# The DOS package: `cpack -G ZIP` in the DOS build tree makes
# bst-VERSION-dos.zip, laid out as FreeDOS packages are:
#   BIN/BST.COM            the program
#   DOC/BST/README.TXT     the README's DOS section, as CR LF text
#   DOC/BST/LICENSE.TXT    the licence, as CR LF text
#   APPINFO/BST.LSM        the package's description, in the LSM format
set(bst_dos_files ${PROJECT_BINARY_DIR}/dos-package)

# Lines end in CR LF on DOS; the sources keep LF.
function(bst_write_dos_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

file(READ ${PROJECT_SOURCE_DIR}/README.md bst_readme)
string(FIND "${bst_readme}" "\n## DOS\n" dos_at)
if(dos_at LESS 0)
  message(FATAL_ERROR "README.md has no \"## DOS\" section for the DOS package")
endif()
math(EXPR dos_at "${dos_at} + 1")
string(SUBSTRING "${bst_readme}" ${dos_at} -1 bst_readme_dos)
string(FIND "${bst_readme_dos}" "\n## " next_at)
if(next_at GREATER 0)
  string(SUBSTRING "${bst_readme_dos}" 0 ${next_at} bst_readme_dos)
endif()
bst_write_dos_text(${bst_dos_files}/README.TXT "bst ${PROJECT_VERSION}: ${PROJECT_DESCRIPTION}\n\n${bst_readme_dos}\n")

file(READ ${PROJECT_SOURCE_DIR}/LICENSE bst_license)
bst_write_dos_text(${bst_dos_files}/LICENSE.TXT "${bst_license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md
                                                               ${PROJECT_SOURCE_DIR}/LICENSE)

string(TIMESTAMP bst_entered_date "%Y-%m-%d" UTC)
bst_write_dos_text(${bst_dos_files}/BST.LSM "Begin3
Title:          bst
Version:        ${PROJECT_VERSION}
Entered-date:   ${bst_entered_date}
Description:    ${PROJECT_DESCRIPTION}
Summary:        Asks for eleven numbers, reports for each whether it is already in a binary search tree, lists the tree in ascending order and exits with the code of the key pressed; Simplified Chinese (GB2312) text.
Keywords:       binary search tree, teaching, Chinese
Author:         the bst authors
Maintained-by:  the bst authors
Platforms:      DOS on a 386 or newer (FreeDOS, MS-DOS, DOSBox)
Copying-policy: MIT
End
")

install(TARGETS bst RUNTIME DESTINATION BIN)
install(FILES ${bst_dos_files}/README.TXT ${bst_dos_files}/LICENSE.TXT DESTINATION DOC/BST)
install(FILES ${bst_dos_files}/BST.LSM DESTINATION APPINFO)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME bst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME dos)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# BST.COM is the bare image: there is nothing to strip.
set(CPACK_STRIP_FILES OFF)

include(CPack)
