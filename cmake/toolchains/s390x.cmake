# IBM Z, 64-bit and big-endian, run under qemu-user.
set(VLN_TRIPLET s390x-linux-gnu)
set(VLN_DEBIAN_ARCH s390x)
set(VLN_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
