# SPDX-License-Identifier: MIT
# The source's date, the one time that the build writes into what it makes
# where a format stores a time (the Debian package's archives, the PE
# header of tonegen.exe, the entries of the zip packages) or a date (the
# LSM's Entered-date), so that the same source makes the same bytes
# whenever and wherever it is built:
#
# - SOURCE_DATE_EPOCH, when the environment sets it at configure time, as
#   distributions that rebuild packages do: seconds since 1970-01-01 UTC;
# - otherwise the date of the latest entry of packaging/changelog.in, the
#   date of the release.
#
# It sets TONEGEN_SOURCE_DATE_EPOCH, in seconds, and TONEGEN_SOURCE_DATE,
# the day as YYYY-MM-DD in UTC.

set(tonegen_changelog ${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tonegen_changelog})

# A zip entry cannot hold a time before 1980.
set(tonegen_earliest_date 315532800)

# The seconds since 1970-01-01 UTC of the time in the trailer of the
# latest entry of a changelog, `text`, read from `source`, into `out`.
# The trailer is " -- name <address>  Tue, 22 Dec 2026 03:00:00 +0000", as
# dpkg-parsechangelog reads it.
function(tonegen_changelog_epoch text source out)
  set(number "([0-9]+)")
  set(pair "([0-9][0-9])")
  if(NOT text MATCHES
     "\n -- [^\n]*  [A-Z][a-z][a-z], ${number} ([A-Z][a-z][a-z]) ${number} ${pair}:${pair}:${pair} ([-+])${pair}${pair}\n")
    message(FATAL_ERROR "${source}: no date in the first entry's trailer line")
  endif()
  set(matches)
  foreach(i RANGE 1 9)
    list(APPEND matches "${CMAKE_MATCH_${i}}")
  endforeach()
  # Without their leading zeros, which math() would not take as decimal.
  list(TRANSFORM matches REPLACE "^0+([0-9])" "\\1" OUTPUT_VARIABLE parts)
  list(GET parts 0 day)
  list(GET parts 1 month_name)
  list(GET parts 2 year)
  list(GET parts 3 hour)
  list(GET parts 4 minute)
  list(GET parts 5 second)
  list(GET parts 6 sign)
  list(GET parts 7 zone_hours)
  list(GET parts 8 zone_minutes)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  if(month LESS 0)
    message(FATAL_ERROR "${source}: \"${month_name}\" is not a month")
  endif()
  # The days since 1970-01-01 of a date in the proleptic Gregorian calendar,
  # counted in a year that starts in March, so that the leap day comes last.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR march_month "${month} + 10")
  else()
    math(EXPR march_month "${month} - 2")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year} - 719468")
  # A zone east of Greenwich (+hhmm) is that far ahead of UTC.
  math(EXPR zone "${zone_hours} * 3600 + ${zone_minutes} * 60")
  if(sign STREQUAL "-")
    math(EXPR zone "0 - ${zone}")
  endif()
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - ${zone}")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# The day, YYYY-MM-DD in UTC, of `epoch` seconds since 1970, into `out`.
# string(TIMESTAMP) gives the time that SOURCE_DATE_EPOCH names, where it
# is set.
function(tonegen_utc_day epoch out)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(was_set OFF)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(was_set ON)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP day "%Y-%m-%d" UTC)
  if(was_set)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out} ${day} PARENT_SCOPE)
endfunction()

# Stops the configuration unless `epoch`, read from `what`, is a time
# that every format above can store: whole seconds since 1970, from 1980
# on, since a zip entry cannot hold an earlier time. Refused here, a wrong
# date names its source, where the zip step would fail only at build time.
function(tonegen_check_epoch epoch what)
  if(NOT epoch MATCHES "^[0-9]+$" OR epoch LESS tonegen_earliest_date)
    message(FATAL_ERROR "${what} gives \"${epoch}\": the source's date must be "
      "the seconds since 1970-01-01 00:00 UTC, from ${tonegen_earliest_date} (1980) on")
  endif()
endfunction()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(TONEGEN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  tonegen_check_epoch("${TONEGEN_SOURCE_DATE_EPOCH}" SOURCE_DATE_EPOCH)
else()
  file(READ ${tonegen_changelog} changelog)
  tonegen_changelog_epoch("${changelog}" ${tonegen_changelog} TONEGEN_SOURCE_DATE_EPOCH)
  tonegen_check_epoch("${TONEGEN_SOURCE_DATE_EPOCH}" ${tonegen_changelog})
endif()
tonegen_utc_day(${TONEGEN_SOURCE_DATE_EPOCH} TONEGEN_SOURCE_DATE)
