# SPDX-License-Identifier: MIT
# cmake/SourceDate.cmake against GNU date, for changelog trailers in zones
# east and west of Greenwich, in March and about the leap day, and across
# the turn of a day and of a year:
#
#   cmake -P source-date-test.cmake
#
# For each trailer, the seconds since 1970 and the UTC day must be those
# that `date` gives for the same text. Then a date that a zip entry cannot
# hold, before 1980, must stop the configuration, from SOURCE_DATE_EPOCH
# or from the changelog, as must a SOURCE_DATE_EPOCH that is not a number.
# Exits non-zero when any of it is wrong.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SourceDate.cmake)

set(trailers
  "Tue, 22 Dec 2026 03:00:00 +0000"
  "Tue, 22 Dec 2026 03:00:00 +0100"
  "Tue, 22 Dec 2026 21:30:00 -0500"
  "Thu, 31 Dec 2026 22:00:00 -0500"
  "Thu, 01 Jan 2026 00:15:00 +0530"
  "Sun, 01 Mar 2026 00:30:00 +0100"
  "Sun, 15 Mar 2026 12:00:00 -0500"
  "Wed, 01 Mar 2028 00:30:00 +0100"
  "Tue, 29 Feb 2028 23:59:59 -0500"
  "Mon, 01 Mar 2100 00:00:00 +0000"
  "Wed, 01 Mar 2000 12:34:56 +1245")
set(wrong 0)
foreach(trailer IN LISTS trailers)
  set(changelog "tonegen (1.0.0) unstable; urgency=medium\n\n  * An entry.\n\n -- A Maintainer <a@example.org>  ${trailer}\n")
  tonegen_changelog_epoch("${changelog}" "a changelog" epoch)
  tonegen_utc_day(${epoch} day)
  execute_process(COMMAND date -d "${trailer}" +%s
    OUTPUT_VARIABLE expected_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  execute_process(COMMAND date -u -d "${trailer}" +%Y-%m-%d
    OUTPUT_VARIABLE expected_day OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "date cannot read \"${trailer}\"")
  endif()
  if(epoch STREQUAL expected_epoch AND day STREQUAL expected_day)
    message(STATUS "${trailer}: ${epoch}, ${day}")
  else()
    message(SEND_ERROR "${trailer}: ${epoch}, ${day}; date gives ${expected_epoch}, ${expected_day}")
    set(wrong 1)
  endif()
endforeach()

# Each case configures in a child process, whose end says whether the
# date was taken: SOURCE_DATE_EPOCH, or a changelog's trailer, and whether
# it must be refused.
set(scratch ${CMAKE_CURRENT_BINARY_DIR}/source-date-test)
file(MAKE_DIRECTORY ${scratch})
file(WRITE ${scratch}/changelog.cmake
  "include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SourceDate.cmake)\n"
  "tonegen_changelog_epoch(\"\\n -- A Maintainer <a@example.org>  \${TRAILER}\\n\" a-changelog epoch)\n"
  "tonegen_check_epoch(\${epoch} a-changelog)\n")
set(dates
  "SOURCE_DATE_EPOCH=315532800|taken"
  "SOURCE_DATE_EPOCH=315532799|refused"
  "SOURCE_DATE_EPOCH=0|refused"
  "SOURCE_DATE_EPOCH=1.7e9|refused"
  "SOURCE_DATE_EPOCH=-1|refused"
  "TRAILER=Tue, 01 Jan 1980 00:00:00 +0000|taken"
  "TRAILER=Mon, 31 Dec 1979 23:59:59 +0000|refused"
  "TRAILER=Tue, 01 Jan 1980 00:30:00 +0100|refused")
foreach(case IN LISTS dates)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 setting)
  list(GET case 1 expected)
  if(setting MATCHES "^SOURCE_DATE_EPOCH=")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${setting}
      ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/SourceDate.cmake
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
  else()
    string(REGEX REPLACE "^TRAILER=" "" trailer "${setting}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
      ${CMAKE_COMMAND} -DTRAILER=${trailer} -P ${scratch}/changelog.cmake
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
  endif()
  set(outcome taken)
  if(failed)
    set(outcome refused)
    if(NOT said MATCHES "from 315532800 \\(1980\\) on")
      set(outcome "refused for another reason: ${said}")
    endif()
  endif()
  if(outcome STREQUAL expected)
    message(STATUS "${setting}: ${outcome}")
  else()
    message(SEND_ERROR "${setting}: ${outcome}, where it must be ${expected}")
    set(wrong 1)
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "SourceDate.cmake reads some dates wrong")
endif()
