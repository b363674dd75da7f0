# SPDX-License-Identifier: MIT
# The hardening Debian builds its packages with: a position-independent
# executable, the stack protector, _FORTIFY_SOURCE, and full RELRO with
# immediate binding. Stack-clash and control-flow protection, which newer
# Debian releases add, come along where the compiler has them.
#
# These are measures for ELF systems with glibc, the posix platform; on
# other targets, such as Windows or MS-DOS, the toolchain's defaults stand,
# and TONEGEN_HARDENING is off.
#
# tonegen_hardening carries the settings; the program's targets link it.

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

if(tonegen_system STREQUAL "posix" AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(tonegen_can_harden ON)
else()
  set(tonegen_can_harden OFF)
endif()
option(TONEGEN_HARDENING "Build with the hardening flags of Debian's packages" ${tonegen_can_harden})
if(TONEGEN_HARDENING AND NOT tonegen_can_harden)
  message(FATAL_ERROR "TONEGEN_HARDENING is on, but the hardening is for ELF programs on "
    "glibc and this build is for ${CMAKE_SYSTEM_NAME} (platform ${tonegen_system}): "
    "configure with -DTONEGEN_HARDENING=OFF, or in a new build folder")
endif()

add_library(tonegen_hardening INTERFACE)
set(TONEGEN_FORTIFIED OFF)

if(TONEGEN_HARDENING)
  check_pie_supported(LANGUAGES CXX)
  set_property(TARGET tonegen_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)

  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "TONEGEN_HAS${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      target_compile_options(tonegen_hardening INTERFACE ${flag})
    endif()
  endforeach()

  # _FORTIFY_SOURCE needs optimisation, and its checked forms of the libc
  # calls would go round some of the sanitizers' own checks, so it is left
  # out of unoptimised builds and of sanitized ones (TONEGEN_SANITIZED). The
  # -U first keeps a compiler that predefines it from warning about the
  # redefinition.
  if(NOT TONEGEN_SANITIZED)
    target_compile_options(tonegen_hardening INTERFACE
      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    set(TONEGEN_FORTIFIED ON)
  endif()

  target_link_options(tonegen_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
