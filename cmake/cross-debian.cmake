# What the Debian cross toolchain files share; they set HRMD_TRIPLET,
# HRMD_DEBIAN_ARCH and HRMD_QEMU first.
set(CMAKE_C_COMPILER ${HRMD_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HRMD_TRIPLET}-g++)
# Multiarch: the target's libraries are in /usr/lib/<triplet>, its headers
# in /usr/include beside the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${HRMD_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${HRMD_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# What the build runs (the tests' listing) and ctest run under qemu-user.
# The target's loader and libraries are the multiarch ones (/lib/<triplet>,
# installed with the -dev packages), not the cross compiler's copy under
# /usr/<triplet>: with that one (qemu's -L) a program hangs at its first
# thread under qemu 7.2.
set(CMAKE_CROSSCOMPILING_EMULATOR ${HRMD_QEMU})
set(HRMD_DEBIAN_ARCH ${HRMD_DEBIAN_ARCH} CACHE STRING "The Debian architecture of the package")
