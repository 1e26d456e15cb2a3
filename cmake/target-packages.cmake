# In a Linux cross build, the target's GoogleTest and libvterm: Debian's packages for the
# target's architecture unpacked into the build folder's sysroot (scripts/target-packages),
# found there by find_package and pkg-config, beside the cross compiler's libraries for the
# emulator (lib). The host's own packages are left as they are.
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/target-packages ${SOLFARA_TARGET_ARCH} ${SOLFARA_SYSROOT}
    libgtest-dev libvterm-dev libvterm0
  RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "the ${SOLFARA_TARGET_ARCH} packages of the tests could not be unpacked")
endif()
file(CREATE_LINK ${SOLFARA_TARGET_ROOT}/lib ${SOLFARA_SYSROOT}/lib SYMBOLIC)
set(ENV{PKG_CONFIG_LIBDIR} ${SOLFARA_SYSROOT}/usr/lib/${SOLFARA_TARGET}/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${SOLFARA_SYSROOT})
