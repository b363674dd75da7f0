# A .COM program for MS-DOS from an executable target of the DOS toolchain
# (cmake/dos-i386.cmake): the target links as an ELF file with the .COM
# layout of the linker script, and objcopy takes its image out as NAME in
# the build folder. The linker's map, beside it, shows what fills the
# segment.
function(tonegen_dos_image target name)
  target_link_options(${target} PRIVATE
    -T ${TONEGEN_DOS_LINKER_SCRIPT} LINKER:-Map=$<TARGET_FILE:${target}>.map)
  set_target_properties(${target} PROPERTIES
    SUFFIX .elf
    LINK_DEPENDS ${TONEGEN_DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/${name}
    VERBATIM)
endfunction()
