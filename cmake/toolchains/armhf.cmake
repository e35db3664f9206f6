# 32-bit ARM with hardware floating point (ARMv7), run under qemu-user: 32-bit limbs and strict
# alignment.
set(VLN_TRIPLET arm-linux-gnueabihf)
set(VLN_DEBIAN_ARCH armhf)
set(VLN_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
