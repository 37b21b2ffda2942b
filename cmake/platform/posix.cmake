# POSIX: the native build, its suite run on the host, installed and packaged
# for Debian.
set(bst_default_build_type RelWithDebInfo)
set(bst_tests tests)
set(bst_packaging ${PROJECT_SOURCE_DIR}/cmake/install.cmake)

# _FORTIFY_SOURCE needs an optimised build, and some compilers define it
# already.
if(BST_HARDEN)
  add_compile_options(-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
