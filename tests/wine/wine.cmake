# The Windows build's tests run under wine, in a prefix of the build's own, on a wineserver
# that the fixture "wine" starts once and keeps running, so that each program starts in tens
# of milliseconds. GoogleTest is built from Debian's sources with the cross compiler.
set(SOLFARA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix of the Windows tests")
find_program(SOLFARA_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(SOLFARA_WINESERVER wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${SOLFARA_WINEPREFIX} WINEDEBUG=-all ${SOLFARA_WINE64})
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its own CMake names the target GTest::gtest_main, as find_package does.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
