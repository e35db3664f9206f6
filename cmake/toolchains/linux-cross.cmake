# What every cross build here shares; the files beside this one name the target and include it.
# Before: VLN_TRIPLET (the GNU triplet of Debian's cross compiler), VLN_DEBIAN_ARCH (Debian's
# name of the architecture) and, for a target this machine cannot run, VLN_QEMU (the qemu-user
# program that runs it); tools/need_cross.sh reads all three from those files, one set(...) a line.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VLN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VLN_TRIPLET}-g++)
if(VLN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VLN_QEMU})
endif()

# The target's programs are linked statically, so that they run without its shared libraries
# and dynamic loader on this machine, under the emulator or not.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The target's GMP, from tools/need_cross.sh, found through its own pkg-config files.
get_filename_component(vln_source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(VLN_SYSROOT ${vln_source_dir}/build/sysroot/${VLN_DEBIAN_ARCH})
if(NOT EXISTS ${VLN_SYSROOT}/lib/pkgconfig/gmpxx.pc)
  message(FATAL_ERROR "no GMP for ${VLN_DEBIAN_ARCH} in ${VLN_SYSROOT}: run tools/need_cross.sh "
    "first, or make test-<target>")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${VLN_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH ${VLN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
