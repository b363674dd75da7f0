# SPDX-License-Identifier: MIT
# One GoogleTest executable of the suite, and its cases as CTest tests:
#
#   tonegen_test_executable(NAME
#     SOURCES file...
#     LABEL label               what `ctest -L` selects it by
#     TIMEOUT seconds           for one case, several times its usual time
#     [LIBRARIES target...]     linked besides GoogleTest and the warnings
#     [DEFINITIONS name=value...]
#     [DEPENDS target...]       what its cases run, built before them
#     [PREFIX text])            put before each case's name, for an
#                               executable whose cases another one has too
#
# The sources see the project's folders as include roots. Each case is one
# test, named as GoogleTest names it, with the index of a value-
# parameterised case rather than its printed value.

include(GoogleTest)

function(tonegen_test_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;PREFIX"
                        "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS")
  if(NOT arg_SOURCES OR NOT arg_LABEL OR NOT arg_TIMEOUT)
    message(FATAL_ERROR "tonegen_test_executable(${name}) needs SOURCES, LABEL and TIMEOUT")
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE tonegen_warnings ${arg_LIBRARIES} GTest::gtest_main)
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  # With the sanitizers' instrumentation, GCC 12 warns of std::function
  # members inside std::regex as maybe uninitialized; they are not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND TONEGEN_SANITIZED)
    target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()

  # A case that skips (GTEST_SKIP, as when a tool it needs is missing) says
  # so in its output, and CTest counts it as skipped rather than passed.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES TEST_PREFIX "${arg_PREFIX}"
    PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS ${arg_LABEL}
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
