# The hardening Debian builds its packages with: a position-independent
# executable, the stack protector, _FORTIFY_SOURCE, and full RELRO with
# immediate binding. Stack-clash and control-flow protection, which newer
# Debian releases add, come along where the compiler has them.
#
# These are measures for ELF systems with glibc; on other targets, such as
# a MinGW cross build, the toolchain's defaults stand.
#
# tonegen_hardening carries the settings; the program's targets link it.

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(TONEGEN_HARDENING "Build with the hardening flags of Debian's packages" ON)

add_library(tonegen_hardening INTERFACE)
set(TONEGEN_FORTIFIED OFF)

if(TONEGEN_HARDENING AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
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
