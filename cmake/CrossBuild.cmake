# SPDX-License-Identifier: MIT
# The program cross-built for another system, for the tests that run it:
#
#   tonegen_cross_build(NAME
#     TOOLCHAIN file            the toolchain file in cmake/
#     BINARY_DIR dir
#     BYPRODUCTS file...        what the tests take from it
#     [OPTIONS -DNAME=VALUE...] for its configure step
#     [SOURCES file...])        what else it is built from
#
# The cross-build is a project of its own: nothing of this build's
# compiler, flags or options reaches it, only the toolchain file and the
# OPTIONS. It makes the program and what the toolchain's own part of
# CMakeLists.txt adds, nothing of the install, the package or the
# benchmarks. Its build step runs again when one of the program's sources,
# the build files (cmake/), the licence, the changelog or SOURCES has
# changed, and the cross-build then makes again what that file touches.

include(ExternalProject)

function(tonegen_cross_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOLCHAIN;BINARY_DIR" "BYPRODUCTS;OPTIONS;SOURCES")
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${arg_BINARY_DIR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${arg_TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=Release
      ${arg_OPTIONS}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${arg_BYPRODUCTS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS LIST_DIRECTORIES false
    ${PROJECT_SOURCE_DIR}/app/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/common/*.hpp
    ${PROJECT_SOURCE_DIR}/tone/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/wave/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/platform/*)
  # The build files, and what every build packs or dates.
  file(GLOB build_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/cmake/*)
  ExternalProject_Add_StepDependencies(${name} build
    ${sources}
    ${PROJECT_SOURCE_DIR}/CMakeLists.txt
    ${build_files}
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/packaging/changelog.in
    ${arg_SOURCES})
endfunction()
