# Run by cpack once it has staged the package's files, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): every directory 755, as Debian wants them,
# whatever the packager's umask.  cpack makes the directories with mkdir,
# which takes the umask off the mode that the install asks for (under 077,
# 0700); the files' modes are the install's own.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
