# Cross-building for 32-bit ARM with hardware floating point (Raspberry Pi
# OS's 32-bit system, Raspberry Pi 2 and later) with Debian's
# crossbuild-essential-armhf and the target's libraries through multiarch.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(HRMD_TRIPLET arm-linux-gnueabihf)
set(HRMD_DEBIAN_ARCH armhf)
set(HRMD_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
