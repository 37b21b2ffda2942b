# Run by cpack once it has made the web zip (CPACK_POST_BUILD_SCRIPTS): packs
# the staged files again with Info-ZIP's zip, so that two builds of one
# release give the same bytes.  cpack's own zip lists the files in the order
# the file system returns them, stores the builder's user and group ids and
# file modes, and gives DOS times in the builder's time zone.  Here the
# entries come sorted, each dated SOURCE_DATE_EPOCH (which package-time.cmake
# sets), with plain modes and no extra fields (-X).  As the DOS zip is made
# (cmake/dos/repack-zip.cmake), but with the names as they are: the page's
# are no DOS names.

# fail(MESSAGE): no zip at all rather than cpack's.
function(fail message)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR "${message}")
endfunction()

find_program(bst_zip zip)
if(NOT bst_zip)
  fail("The web zip needs Info-ZIP's zip (Debian: apt install zip)")
endif()
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  fail("SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
endif()

set(staged ${CPACK_TEMPORARY_DIRECTORY})
# Sorted, as file(GLOB) gives them; each directory before what it holds.
file(GLOB_RECURSE entries RELATIVE ${staged} LIST_DIRECTORIES true ${staged}/*)
# The same modes whatever the builder's umask.
file(CHMOD_RECURSE ${staged} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND touch -d @${epoch} ${entries} WORKING_DIRECTORY ${staged} RESULT_VARIABLE failed)
if(failed)
  fail("touch could not date the staged files")
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${package})
  # DOS times are local times: UTC, so that they name the same moment everywhere.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${bst_zip} -X -9 -q ${package} ${entries}
                  WORKING_DIRECTORY ${staged} RESULT_VARIABLE failed)
  if(failed)
    fail("zip could not pack ${package}")
  endif()
endforeach()
