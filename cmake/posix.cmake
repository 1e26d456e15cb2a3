# The POSIX layer and the Linux program, for terminals and everything without one.
add_library(solfara_posix STATIC
  src/platform/cp437.cpp
  src/platform/memory_reserve.cpp
  src/platform/posix/posix_calls.cpp
  src/platform/posix/posix_errors.cpp
  src/platform/posix/posix_files.cpp
  src/platform/posix/posix_handles.cpp
  src/platform/posix/posix_host.cpp
  src/platform/posix/key_buffer.cpp
  src/platform/posix/posix_keys.cpp
  src/platform/posix/posix_machine.cpp
  src/platform/posix/posix_processes.cpp
  src/platform/posix/posix_signals.cpp
  src/platform/posix/posix_terminal.cpp
  src/platform/posix/posix_tty.cpp
  src/platform/posix/terminal_model.cpp)
target_link_libraries(solfara_posix PUBLIC solfara_core)

# solfara_program_link(TARGET): the Linux program's link as SOLFARA_LINK asks, for the program
# and for the test builds of it (tests/CMakeLists.txt), which must start as it does.
set(SOLFARA_START_UP_LAYOUT ${CMAKE_CURRENT_LIST_DIR}/start-up.ld)
function(solfara_program_link target)
  if(SOLFARA_LINK STREQUAL "static")
    target_link_options(${target} PRIVATE -static)
  elseif(SOLFARA_LINK STREQUAL "runtime")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  # The start-up's layout: the functions that the option list, random play and list play run
  # gathered before the rest of the code, the large buffers after the small variables (written
  # by bench/start_up_sections.py). The sanitizers' builds keep the linker's own layout.
  if(NOT SOLFARA_LINK STREQUAL "dynamic")
    target_link_options(${target} PRIVATE LINKER:-T,${SOLFARA_START_UP_LAYOUT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SOLFARA_START_UP_LAYOUT})
  endif()
  # Only the shared libraries the program calls: the compiler driver adds libm for the C++
  # runtime, whose loading would cost every start a tenth of the option list's time.
  if(NOT SOLFARA_LINK STREQUAL "static")
    target_link_options(${target} PRIVATE LINKER:--as-needed)
  endif()
endfunction()

add_executable(solfara src/platform/posix/posix_main.cpp)
target_link_libraries(solfara PRIVATE solfara_posix)
solfara_program_link(solfara)
