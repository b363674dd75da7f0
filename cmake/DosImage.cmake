# SPDX-License-Identifier: MIT
# A .COM program for MS-DOS from an executable target of the DOS toolchain
# (cmake/dos-i386.cmake): the target links as an ELF file with the .COM
# layout of platform/dos/com.ld, and objcopy takes its image out as NAME in
# the build folder. The linker's map, beside it, shows what fills the
# segment.
#
# The image is everything loadable, so the link leaves out what would only
# take room in it: the functions and data that nothing uses (CMakeLists.txt
# compiles each into a section of its own) and the build-id note. Its one
# segment holds code, data and stack, so it is writable and executable at
# once, which the linker would otherwise warn of.
set(TONEGEN_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)

function(tonegen_dos_image target name)
  target_link_options(${target} PRIVATE
    -T ${TONEGEN_DOS_LINKER_SCRIPT} LINKER:-Map=$<TARGET_FILE:${target}>.map
    LINKER:--gc-sections LINKER:--build-id=none LINKER:--no-warn-rwx-segments)
  set_target_properties(${target} PROPERTIES
    SUFFIX .elf
    LINK_DEPENDS ${TONEGEN_DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/${name}
    BYPRODUCTS ${CMAKE_BINARY_DIR}/${name}
    VERBATIM)
endfunction()
