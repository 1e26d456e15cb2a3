# Sourced by the scripts that configure the builds the tests run and the packages ship: one
# configuration per folder, with every option it relies on given, so that a folder configured
# otherwise before (by hand, as the README's plain builds do, or by an older script) is set
# right again, never kept by CMake's cache.
#
# The Linux program that every package ships and the tests run: the C library linked
# dynamically, the C++ runtime statically, hardened, installed under /usr.
linux_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DSOLFARA_LINK=runtime
  -DSOLFARA_HARDEN=ON -DSOLFARA_SANITIZE=OFF -DSOLFARA_FUZZ=OFF -DCMAKE_INSTALL_PREFIX=/usr)

# configure_linux FOLDER [TOOLCHAIN]: the Linux build in FOLDER, cross-built with
# cmake/TOOLCHAIN.cmake when given.
configure_linux() {
  cmake -S . -B "$1" ${2:+"-DCMAKE_TOOLCHAIN_FILE=cmake/$2.cmake"} "${linux_options[@]}" \
    -DSOLFARA_WERROR="${SOLFARA_WERROR:-OFF}" >/dev/null
}

# configure_windows FOLDER: the Windows build, whose program the zip ships, with its tests,
# which run beside the Linux build's program.
configure_windows() {
  cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DSOLFARA_WERROR="${SOLFARA_WERROR:-OFF}" \
    -DSOLFARA_LINUX_PROGRAM="$PWD/build/release/solfara" >/dev/null
}

# run_tests FOLDER: every test of the build; a build that finds no tests fails.
run_tests() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs"
}
