// The program that a test program's harness runs: built into each test program with that
// program's own SOLFARA_PROGRAM, so that the harness itself (pty_terminal.cpp) is built once
// for all of them.
#include "pty_terminal.h"

namespace solfara::e2e {

std::string ProgramPath() {
  return SOLFARA_PROGRAM;
}

}  // namespace solfara::e2e
