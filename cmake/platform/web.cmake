# Web: bst.js in a page of its own, built by cmake/emscripten-web.cmake, its
# suite run in headless Chromium, packed as a ZIP.
# The program is downloaded before it starts: small first.
set(bst_default_build_type MinSizeRel)
set(bst_tests tests/web)
set(bst_packaging ${PROJECT_SOURCE_DIR}/cmake/package-web.cmake)
# The page's folder: everything a browser loads, to open from disk or to
# serve as it is.
set(bst_page_dir ${PROJECT_BINARY_DIR}/bst)
