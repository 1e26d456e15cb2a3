# The Win32 layer and the Windows program, for the Windows console.
add_library(solfara_win32 STATIC
  src/platform/cp437.cpp
  src/platform/memory_reserve.cpp
  src/platform/win32/win32_console.cpp
  src/platform/win32/win32_control.cpp
  src/platform/win32/win32_errors.cpp
  src/platform/win32/win32_files.cpp
  src/platform/win32/win32_geometry.cpp
  src/platform/win32/win32_handles.cpp
  src/platform/win32/win32_host.cpp
  src/platform/win32/win32_keys.cpp
  src/platform/win32/win32_machine.cpp
  src/platform/win32/win32_processes.cpp)
target_link_libraries(solfara_win32 PUBLIC solfara_core)
# The wide-character calls throughout; no min and max macros over the standard library's.
target_compile_definitions(solfara_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(solfara src/platform/win32/win32_main.cpp)
target_link_libraries(solfara PRIVATE solfara_win32)
