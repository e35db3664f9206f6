# 32-bit x86 with Debian's i686 cross compiler; the programs run natively on an x86-64 kernel.
set(VLN_TRIPLET i686-linux-gnu)
set(VLN_DEBIAN_ARCH i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
