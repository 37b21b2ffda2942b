# Builds bst for a web browser with Debian's emscripten:
#   cmake -S . -B build-web --toolchain cmake/emscripten-web.cmake && cmake --build build-web
# gives the page's folder, build-web/bst/ (src/console/web/ says what is in it).
set(bst_emscripten_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${bst_emscripten_toolchain})
  message(FATAL_ERROR "Debian's emscripten is missing (${bst_emscripten_toolchain}): apt install emscripten")
endif()
include(${bst_emscripten_toolchain})
# The platform: src/console/web/ and cmake/platform/web.cmake.
set(BST_PLATFORM web)

# emcc's optimizer, a node program, needs Debian's acorn (node-acorn), which
# lives where this node does not look: tell it, for configuring and for
# every compile and link.
set(bst_node_path /usr/share/nodejs)
if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
  set(bst_node_path "${bst_node_path}:$ENV{NODE_PATH}")
endif()
set(ENV{NODE_PATH} "${bst_node_path}")
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${bst_node_path})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${bst_node_path})
