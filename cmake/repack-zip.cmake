# Included by a package's own repack script, which cpack runs once it has
# made the zip (CPACK_POST_BUILD_SCRIPTS): packs the staged files again with
# Info-ZIP's zip, so that two builds of one release give the same bytes.
# cpack's own zip lists the files in the order the file system returns them,
# stores the builder's user and group ids and file modes, and gives DOS
# times in the builder's time zone.  Here the entries come sorted, each
# dated SOURCE_DATE_EPOCH (which package-time.cmake sets), with plain modes
# and no extra fields (-X).
#
# Sets staged (cpack's staging folder), bst_zip and epoch for the including
# script, which may add files to staged before it calls bst_repack_zip.

# fail(MESSAGE): no zip at all rather than cpack's.
function(fail message)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR "${message}")
endfunction()

find_program(bst_zip zip)
if(NOT bst_zip)
  fail("The zip needs Info-ZIP's zip (Debian: apt install zip)")
endif()
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  fail("SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
endif()
set(staged ${CPACK_TEMPORARY_DIRECTORY})

# bst_repack_zip([ZIP_OPTION...]): packs every staged file into each of
# cpack's packages, with zip's options beside -X -9.  Where the package asks
# for a top-level folder (CPACK_INCLUDE_TOPLEVEL_DIRECTORY), every entry is
# in it: the staging folder itself, which cpack names after the package
# (bst-VERSION-SYSTEM).
function(bst_repack_zip)
  if(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    get_filename_component(packed_from ${staged} DIRECTORY)
    get_filename_component(top ${staged} NAME)
  else()
    set(packed_from ${staged})
    set(top "")
  endif()
  # Sorted, as file(GLOB) gives them; each directory before what it holds.
  file(GLOB_RECURSE entries RELATIVE ${packed_from} LIST_DIRECTORIES true ${staged}/*)
  list(PREPEND entries ${top})
  # The same modes whatever the builder's umask, and writable, so that no
  # entry is marked read-only on DOS.
  file(CHMOD_RECURSE ${staged} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  execute_process(COMMAND touch -d @${epoch} ${entries} WORKING_DIRECTORY ${packed_from} RESULT_VARIABLE failed)
  if(failed)
    fail("touch could not date the staged files")
  endif()
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE ${package})
    # DOS times are local times: UTC, so that they name the same moment everywhere.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${bst_zip} -X -9 ${ARGN} -q ${package} ${entries}
                    WORKING_DIRECTORY ${packed_from} RESULT_VARIABLE failed)
    if(failed)
      fail("zip could not pack ${package}")
    endif()
  endforeach()
endfunction()
