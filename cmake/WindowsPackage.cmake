# SPDX-License-Identifier: MIT
# tonegen-<version>-win64.zip in the build folder: the program for Windows
# users, in a folder of the same name, with its manual for Windows
# (packaging/windows/tonegen.txt) and the licence, both with CR LF line
# ends. Made with every build of the program, or alone:
#   cmake --preset windows && cmake --build --preset windows --target zip
include(${CMAKE_CURRENT_LIST_DIR}/ZipPackage.cmake)
set(TONEGEN_WINDOWS_PACKAGE tonegen-${PROJECT_VERSION}-win64)
tonegen_zip_package(zip
  OUTPUT ${CMAKE_BINARY_DIR}/${TONEGEN_WINDOWS_PACKAGE}.zip
  ENTRIES
    BINARY ${TONEGEN_WINDOWS_PACKAGE}/tonegen.exe $<TARGET_FILE:tonegen>
    TEXT ${TONEGEN_WINDOWS_PACKAGE}/tonegen.txt ${PROJECT_SOURCE_DIR}/packaging/windows/tonegen.txt
    TEXT ${TONEGEN_WINDOWS_PACKAGE}/LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE
  DEPENDS tonegen)
