# 64-bit Windows with mingw-w64's g++ (posix threads, for std::thread and std::mutex), the
# programs and tests run under 64-bit wine; tools/need_windows.sh installs both and builds the
# tests' GMP into build/sysroot/windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
get_filename_component(vln_source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${vln_source_dir}/tools/wine_run.sh)

# 64-bit Windows keeps the stack 16-byte aligned and GCC does not realign it for the 64-byte
# vectors of the IFMA products that it spills there: the assembler turns every aligned vector move
# into an unaligned one, as fast on aligned data.
set(CMAKE_CXX_FLAGS_INIT -Wa,-muse-unaligned-vector-move)

# The C and C++ runtimes and winpthreads linked in, so that a program is one .exe that needs no
# DLL of mingw's.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(VLN_SYSROOT ${vln_source_dir}/build/sysroot/windows)
if(NOT EXISTS ${VLN_SYSROOT}/lib/pkgconfig/gmpxx.pc)
  message(FATAL_ERROR "no GMP for Windows in ${VLN_SYSROOT}: run tools/need_windows.sh first, "
    "or make test-windows")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${VLN_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH ${VLN_SYSROOT} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
