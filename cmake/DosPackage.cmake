# TONEGEN.ZIP in the build folder: the program as a FreeDOS package, with
# its description (APPINFO\TONEGEN.LSM), the program (BIN\TONEGEN.COM) and
# its manual for DOS (DOC\TONEGEN\TONEGEN.TXT). Made with CMake's own zip
# support, so it needs no tool beyond CMake, with every build of the
# program, or alone:
#   cmake --preset dos && cmake --build --preset dos --target zip
set(tonegen_zip ${CMAKE_BINARY_DIR}/TONEGEN.ZIP)
set(tonegen_zip_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/dos/TONEGEN.LSM.in
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/dos/TONEGEN.TXT)
add_custom_command(OUTPUT ${tonegen_zip}
  COMMAND ${CMAKE_COMMAND}
    -DPROJECT_VERSION=${PROJECT_VERSION}
    -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/packaging/dos
    -DPROGRAM=${CMAKE_BINARY_DIR}/TONEGEN.COM
    -DSTAGE=${CMAKE_BINARY_DIR}/zip-stage
    -DZIP=${tonegen_zip}
    -P ${CMAKE_CURRENT_LIST_DIR}/make-dos-zip.cmake
  DEPENDS tonegen ${tonegen_zip_sources} ${CMAKE_CURRENT_LIST_DIR}/make-dos-zip.cmake
  COMMENT "Packing TONEGEN.ZIP"
  VERBATIM)
add_custom_target(zip ALL DEPENDS ${tonegen_zip})
