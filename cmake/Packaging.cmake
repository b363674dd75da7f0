# SPDX-License-Identifier: MIT
# The Debian package, built with `cpack` in the build folder:
# tonegen_<version>_<architecture>.deb, installing under /usr.

set(TONEGEN_MAINTAINER "tonegen developers <tonegen@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
# The form Debian's Maintainer field and the changelog's trailer take.
if(NOT TONEGEN_MAINTAINER MATCHES "^[^<>,]*[^<>, ] <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "TONEGEN_MAINTAINER is \"${TONEGEN_MAINTAINER}\": a name and an "
    "address, as \"tonegen developers <tonegen@example.org>\"")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonegen)
set(CPACK_PACKAGE_VENDOR "tonegen developers")
set(CPACK_PACKAGE_CONTACT "${TONEGEN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writes a fixed six-minute tone as a WAVE file")
set(CPACK_PACKAGE_DESCRIPTION
  "tonegen synthesises a tone by deterministic pseudo-random rules and writes it,
as an 8-bit mono WAVE file at 44,100 samples per second, to standard output.
It takes no arguments and no input: every run writes the same 16,711,724
bytes, 6 minutes 18.95 seconds of a buzzing ramp whose pitch wanders, holds
and random-walks.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's own build tools compute the library dependencies where they are
# installed; without them the package would claim none.
find_program(TONEGEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TONEGEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The package's manual page and changelog are compressed as Debian's are;
# `cmake --install` leaves the page as it is.
find_program(TONEGEN_GZIP gzip)
set(TONEGEN_COMPRESS_DOCS
  "${CMAKE_INSTALL_MANDIR}/man1/tonegen.1"
  "${CMAKE_INSTALL_DOCDIR}/changelog")
set(TONEGEN_STAGED_BINARY "${CMAKE_INSTALL_BINDIR}/tonegen")
configure_file(${CMAKE_CURRENT_LIST_DIR}/stage-package.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/stage-package.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/stage-package.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-members.cmake)

install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(packaging/changelog.in changelog @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
