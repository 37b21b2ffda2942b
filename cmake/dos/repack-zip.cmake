# Run by cpack once it has made the DOS zip (CPACK_POST_BUILD_SCRIPTS): the
# same bytes from every build of one release (cmake/repack-zip.cmake), with
# the sources added, and every entry marked as made under MS-DOS, with DOS
# attributes only (-k), as DOS unzippers such as PKUNZIP expect.
include(${CMAKE_CURRENT_LIST_DIR}/../repack-zip.cmake)

# The sources, as FreeDOS packages carry them: SOURCE/BST/SOURCES.ZIP, a zip
# of its own that keeps the long names which DOS cannot.  They are the
# files that git tracks in the source tree, or, outside a git work tree,
# every file there but the build trees.  Dated, like the rest, as the
# release says, with the modes made plain (644, or 755 for what runs), so
# that neither the checkout's umask nor its times change the bytes.
set(source_tree ${CPACK_BST_SOURCE_DIR})
set(source_top bst-${CPACK_PACKAGE_VERSION})
set(source_copy ${staged}-sources)
file(REMOVE_RECURSE ${source_copy})
find_program(bst_git git)
set(listed 1)
if(bst_git AND EXISTS ${source_tree}/.git)
  execute_process(COMMAND ${bst_git} -C ${source_tree} -c core.quotePath=false ls-files --cached
                  OUTPUT_VARIABLE tracked RESULT_VARIABLE listed)
endif()
if(listed EQUAL 0)
  string(REPLACE "\n" ";" sources "${tracked}")
else()
  file(GLOB_RECURSE sources RELATIVE ${source_tree} ${source_tree}/*)
  list(FILTER sources EXCLUDE REGEX "^(\\.git|build[^/]*|node_modules)/")
  file(RELATIVE_PATH binary_in_source ${source_tree} ${CPACK_BST_BINARY_DIR})
  if(NOT binary_in_source MATCHES "^\\.\\.")
    list(FILTER sources EXCLUDE REGEX "^${binary_in_source}/")
  endif()
endif()
foreach(source IN LISTS sources)
  # A tracked file that the work tree has deleted is no source of this build.
  if(source AND EXISTS ${source_tree}/${source} AND NOT IS_DIRECTORY ${source_tree}/${source})
    get_filename_component(directory ${source_copy}/${source_top}/${source} DIRECTORY)
    file(COPY ${source_tree}/${source} DESTINATION ${directory})
  endif()
endforeach()
file(GLOB_RECURSE source_entries RELATIVE ${source_copy} LIST_DIRECTORIES true ${source_copy}/*)
execute_process(COMMAND chmod -R a+rX,u+w,go-w ${source_top} WORKING_DIRECTORY ${source_copy} RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND touch -d @${epoch} ${source_entries} WORKING_DIRECTORY ${source_copy} RESULT_VARIABLE failed)
endif()
if(failed)
  fail("the sources could not be staged in ${source_copy}")
endif()
file(MAKE_DIRECTORY ${staged}/SOURCE/BST)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${bst_zip} -X -9 -q ${staged}/SOURCE/BST/SOURCES.ZIP ${source_entries}
                WORKING_DIRECTORY ${source_copy} RESULT_VARIABLE failed)
if(failed)
  fail("zip could not pack the sources")
endif()
bst_repack_zip(-k)
