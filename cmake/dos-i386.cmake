# SPDX-License-Identifier: MIT
# The toolchain for MS-DOS in real mode: Debian's own g++ and
# g++-multilib, which supplies the 32-bit headers. Used by the "dos" preset:
#   cmake --preset dos && cmake --build --preset dos
#
# -m16 makes real-mode code that runs on a 386 or later; without -march the
# compiler would use SSE, which a 386 or 486 does not have. The target has
# nothing of a hosted C++ runtime: no exceptions, no RTTI, no stack
# protector, no position-independent code, no C library and no libgcc,
# whose code is for protected mode. A program brings its own start-up code
# and whatever the compiler may call (memset, memcpy); CMakeLists.txt says
# how the program is built for it.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-stack-protector -fno-pic -fno-pie -fno-asynchronous-unwind-tables")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie")
# The compiler check cannot link a program without the start-up file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
