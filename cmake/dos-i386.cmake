# Builds TONEGEN.COM for MS-DOS with Debian's own g++ and g++-multilib,
# which supplies the 32-bit headers. Used by the "dos" preset:
#   cmake --preset dos && cmake --build --preset dos
#
# -m16 makes real-mode code that runs on a 386 or later; without -march the
# compiler would use SSE, which a 386 or 486 does not have. Nothing of the
# hosted C++ runtime is linked: no exceptions, no RTTI, no stack protector,
# no position-independent code, no C library and no libgcc, whose code is
# for protected mode. What the compiler may call (memset, memcpy) comes from
# the platform file.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-stack-protector -fno-pic -fno-pie -fno-asynchronous-unwind-tables \
-ffunction-sections -fdata-sections")
# What counts on DOS is the number of instructions: -O2 with the tuning of
# later processors, on which a multiplication by a constant is one
# instruction rather than a chain of additions and shifts.
# A plain variable, not the cache's entry, so that a build folder made
# with other flags cannot keep them.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -mtune=generic -DNDEBUG")
# The program, but not the test driver, is optimized across its files at
# the link, so that the output path's calls into the platform file are
# made inline. The link must keep main, which only the start-up code's
# assembly calls; one partition keeps the assembly beside what it names.
set(TONEGEN_DOS_PROGRAM_LTO -flto -flto-partition=one)
set(TONEGEN_DOS_PROGRAM_LTO_LINK LINKER:-u,main)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
# The compiler check cannot link a program without the start-up file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The platform layer (CMakeLists.txt turns the name into the files): the
# DOS services, the start-up file, and the limits that fit the program's one
# 64 KiB segment, which the linker script lays out.
get_filename_component(tonegen_dos_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(TONEGEN_PLATFORM dos)
set(TONEGEN_DOS_LINKER_SCRIPT ${tonegen_dos_root}/platform/dos/com.ld)

# The hardening of Debian's packages is for ELF programs on glibc.
set(TONEGEN_HARDENING OFF)
