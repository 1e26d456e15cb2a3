# Cross-builds the armhf program (32-bit ARM, hard float) and its tests with Debian's cross
# compiler on x86_64, the tests run under qemu's user-mode emulator:
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(SOLFARA_TARGET arm-linux-gnueabihf)
set(SOLFARA_TARGET_ARCH armhf)
set(SOLFARA_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
