# SPDX-License-Identifier: MIT
# Cross-builds tonegen.exe for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64). Used by the "windows" preset:
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TONEGEN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${TONEGEN_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${TONEGEN_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW-w64 tree only, never from the
# build machine; programs (the build tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TONEGEN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The include paths written out in the compile commands rather than in a
# response file, so that the static analysis can read them.
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
