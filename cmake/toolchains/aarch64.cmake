# 64-bit ARM, run under qemu-user.
set(VLN_TRIPLET aarch64-linux-gnu)
set(VLN_DEBIAN_ARCH arm64)
set(VLN_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
