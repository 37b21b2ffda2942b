# Run by cpack once it has made the .deb (CPACK_POST_BUILD_SCRIPTS): each of
# its members (debian-binary, control.tar.gz, data.tar.gz) bears mode 644 in
# the ar archive, as dpkg-deb gives them, whatever the packager's umask.
# cpack writes each member as a file under the umask and copies the file's
# mode (under 077, 600).  An ar header is text in fields of fixed width, so
# the mode is written over in place.
set(member_mode ${CPACK_TOPLEVEL_DIRECTORY}/member-mode)
# Mode 100644 (a plain file), padded with spaces to the field's 8 bytes.
file(WRITE ${member_mode} "100644  ")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${deb} deb_size)
  # The first header follows the archive's "!<arch>\n"; each is 60 bytes,
  # its mode at 40 and the member's size at 48, and a member of odd size
  # is padded to an even one.
  set(header 8)
  while(header LESS deb_size)
    math(EXPR mode_at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ ${deb} member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb} has no ar header at byte ${header}")
    endif()
    execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none INPUT_FILE ${member_mode}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dd could not set the mode of a member of ${deb}")
    endif()
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
