# SPDX-License-Identifier: MIT
# Run by CPack after it has built the Debian package (CPACK_PACKAGE_FILES).
# CPack gives the package's three members, debian-binary, control.tar.gz
# and data.tar.gz, the modes that the umask gave the files it made them
# from, so that a package built under umask 077 would differ from one built
# under 022 in those bytes alone; dpkg-deb writes 0644 under any umask.
# This writes the package's ar container again: the same members and
# headers, with the mode 0644 in each.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(work ${deb}.members)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  file(READ ${deb} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is not an ar archive")
  endif()
  file(WRITE ${work}/magic "${magic}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${deb} WORKING_DIRECTORY ${work}
                  COMMAND_ERROR_IS_FATAL ANY)

  # Each member is a header of 60 characters: the name (16), the time
  # (12), owner (6), group (6), mode (8) and size (10), and "`\n"; then
  # its bytes, and a "\n" that brings an odd size to an even one.
  set(parts ${work}/magic)
  file(SIZE ${deb} end)
  set(offset 8)
  set(index 0)
  file(WRITE ${work}/pad "\n")
  while(offset LESS end)
    file(READ ${deb} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 0 16 name)
    string(STRIP "${name}" name)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    string(SUBSTRING "${header}" 0 40 before)
    string(SUBSTRING "${header}" 48 12 after)
    file(WRITE ${work}/header${index} "${before}100644  ${after}")
    list(APPEND parts ${work}/header${index} ${work}/${name})
    math(EXPR odd "${size} % 2")
    if(odd)
      list(APPEND parts ${work}/pad)
    endif()
    math(EXPR offset "${offset} + 60 + ${size} + ${odd}")
    math(EXPR index "${index} + 1")
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE ${deb}.rewritten
                  COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${deb}.rewritten ${deb})
  file(REMOVE_RECURSE ${work})
endforeach()
