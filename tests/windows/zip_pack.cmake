# cmake -DCPACK=... -DCONFIG=... -DZIP=... -P zip_pack.cmake: packs the
# Windows ZIP afresh.  The old one goes first: two builds give the same
# bytes, and cpack keeps a zip of the same bytes with its old time, which
# zip_contents would take for one made before bst.exe was built.
file(REMOVE ${ZIP})
get_filename_component(directory ${ZIP} DIRECTORY)
execute_process(COMMAND ${CPACK} -G ZIP --config ${CONFIG} -B ${directory} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack could not pack ${ZIP}")
endif()
