# Cross-building for 64-bit ARM (Raspberry Pi 3, 4 and 5 on a 64-bit
# system) with Debian's crossbuild-essential-arm64 and the target's
# libraries through multiarch (libvterm-dev:arm64 and the like).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HRMD_TRIPLET aarch64-linux-gnu)
set(HRMD_DEBIAN_ARCH arm64)
set(HRMD_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
