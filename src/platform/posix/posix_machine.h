// The real machine: the terminal, the standard handles, the file system and
// the processes of Linux.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace solfara::platform {

class PosixMachine {
 public:
  /// Takes the terminal, the standard handles and the signals; the arguments make the tail.
  PosixMachine(int argc, char** argv);
  ~PosixMachine();
  PosixMachine(const PosixMachine&) = delete;
  PosixMachine& operator=(const PosixMachine&) = delete;

  /// The interfaces the core is given.
  Machine& machine();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace solfara::platform
