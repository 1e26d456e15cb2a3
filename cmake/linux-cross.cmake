# What the Linux cross builds share, for a target triplet SOLFARA_TARGET (Debian's
# architecture SOLFARA_TARGET_ARCH) run by the qemu user-mode emulator SOLFARA_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${SOLFARA_TARGET})

set(CMAKE_C_COMPILER ${SOLFARA_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${SOLFARA_TARGET}-g++)

# The cross compiler's own C and C++ libraries for the target, and the build folder's sysroot:
# the target's packages that the tests link (GoogleTest, libvterm), unpacked there
# (cmake/target-packages.cmake).
set(SOLFARA_TARGET_ROOT /usr/${SOLFARA_TARGET})
set(SOLFARA_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
set(CMAKE_FIND_ROOT_PATH ${SOLFARA_TARGET_ROOT} ${SOLFARA_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's programs run on this machine under the emulator, which takes a path from the
# sysroot wherever the sysroot has it: the dynamic loader and the C and C++ libraries from its
# lib (the cross compiler's), the tests' libraries from its usr/lib. No binfmt registration is
# needed. The sysroot holds nothing else, since every other path the programs open must be the
# machine's own.
find_program(SOLFARA_QEMU_PATH ${SOLFARA_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLFARA_QEMU_PATH} -L ${SOLFARA_SYSROOT})
