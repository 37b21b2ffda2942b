# The layers kept apart by the build: a header of another layer, named in a
# source compiled with a layer's include directories and definitions, is
# not found.  Each probe is one line, an object of its own left out of the
# build, which its test builds and expects to fail for that header alone:
# any other failure, or none, fails the test.  Beside them, for each layer,
# a probe of the include its own sources write, which must build: without
# it, a probe that could find no header at all would pass every test.
# Included by each platform's suite, so that its own compiler and backend
# are the ones tried.

# bst_layer_probe(NAME LAYER_TARGET FOLDER HEADER [BUILDS]): NAME.cpp holds
# only #include "HEADER", compiled as LAYER_TARGET's own sources are, and
# looked up from FOLDER (under src/) as if it stood there beside them
# (-iquote: where a source's own folder is searched).  It must fail to find
# HEADER, or with BUILDS, build.
function(bst_layer_probe name layer_target folder header)
  cmake_parse_arguments(PARSE_ARGV 4 arg "BUILDS" "" "")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_probes/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${layer_target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${layer_target},COMPILE_DEFINITIONS>)
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${layer_target},COMPILE_OPTIONS>
                                         -iquote${PROJECT_SOURCE_DIR}/src/${folder})
  add_test(NAME layers.${name} COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target ${name})
  # One build at a time in this tree.
  set_tests_properties(layers.${name} PROPERTIES RESOURCE_LOCK build_tree TIMEOUT 120)
  if(NOT arg_BUILDS)
    # gcc's words, then clang's.
    string(REPLACE "." "\\." header_pattern ${header})
    set_tests_properties(layers.${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${header_pattern}: No such file;'${header_pattern}' file not found")
  endif()
endfunction()

set(bst_backend_folder console/${BST_PLATFORM})
bst_layer_probe(backend_includes_console_h bst_backend ${bst_backend_folder} console.h)
bst_layer_probe(backend_includes_search_tree_h bst_backend ${bst_backend_folder} search_tree.h)
bst_layer_probe(console_includes_search_tree_h bst_console console search_tree.h)
bst_layer_probe(tree_includes_backend_h bst_tree . backend.h)
# What each layer's own sources include.
bst_layer_probe(backend_includes_backend_h bst_backend ${bst_backend_folder} ../backend.h BUILDS)
bst_layer_probe(console_includes_console_h bst_console console ../console.h BUILDS)
bst_layer_probe(console_includes_backend_h bst_console console backend.h BUILDS)
bst_layer_probe(tree_includes_console_h bst_tree . console.h BUILDS)
