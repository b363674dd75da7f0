# SPDX-License-Identifier: MIT
# TONEGEN.ZIP in the build folder: the program as a FreeDOS package, with
# its description (APPINFO\TONEGEN.LSM), the program (BIN\TONEGEN.COM) and
# its manual for DOS (DOC\TONEGEN\TONEGEN.TXT), the texts with DOS line
# ends. Made with every build of the program, or alone:
#   cmake --preset dos && cmake --build --preset dos --target zip
# The LSM's Entered-date is the source's date, as the entries' times are.
include(${CMAKE_CURRENT_LIST_DIR}/ZipPackage.cmake)
configure_file(packaging/dos/TONEGEN.LSM.in TONEGEN.LSM @ONLY)
tonegen_zip_package(zip
  OUTPUT ${CMAKE_BINARY_DIR}/TONEGEN.ZIP
  ENTRIES
    TEXT APPINFO/TONEGEN.LSM ${CMAKE_BINARY_DIR}/TONEGEN.LSM
    BINARY BIN/TONEGEN.COM ${CMAKE_BINARY_DIR}/TONEGEN.COM
    TEXT DOC/TONEGEN/TONEGEN.TXT ${PROJECT_SOURCE_DIR}/packaging/dos/TONEGEN.TXT
  DEPENDS tonegen)
