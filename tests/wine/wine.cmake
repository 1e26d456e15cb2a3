# The Windows build's tests run under wine, in a prefix of the build's own, on a wineserver
# that the fixture "wine" starts once and keeps running, so that each program starts in tens
# of milliseconds. GoogleTest is built from Debian's sources with the cross compiler.
set(SOLFARA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix of the Windows tests")
find_program(SOLFARA_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(SOLFARA_WINESERVER wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
# Every wine process of the tests runs with these: the prefix, no debug messages, and no Mono,
# Gecko or menu builder. The menu builder would write menus and file types into the user's
# home (~/.config/menus, ~/.local/share), which the tests leave as they found it.
set(SOLFARA_WINE_ENV WINEPREFIX=${SOLFARA_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
# Debian's wine comes without its preloader, which keeps the fixed addresses of a Windows
# process free before anything else is mapped: with the heap placed at random, about one
# start in a thousand fails ("failed to map the shared user data"). The tests' wine
# processes start with no address randomization, their heap right after the loader. Each
# command that runs wine starts with this.
set(SOLFARA_WINE_RUN setarch -R env ${SOLFARA_WINE_ENV})
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLFARA_WINE_RUN} ${SOLFARA_WINE64})
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its own CMake names the target GTest::gtest_main, as find_package does.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
