# Cross-builds the arm64 program and its tests with Debian's cross compiler on x86_64, the
# tests run under qemu's user-mode emulator (no binfmt registration needed):
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(SOLFARA_TARGET aarch64-linux-gnu)
set(SOLFARA_TARGET_ARCH arm64)
set(SOLFARA_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
