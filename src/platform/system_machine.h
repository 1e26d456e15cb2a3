// The machine of the operating system the program was built for: the POSIX layer's or the
// Win32 layer's, whichever the build compiled in.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace solfara::platform {

class SystemMachine {
 public:
  SystemMachine(int argc, char** argv);
  ~SystemMachine();
  SystemMachine(const SystemMachine&) = delete;
  SystemMachine& operator=(const SystemMachine&) = delete;

  /// The interfaces the core is given.
  Machine& machine();

 private:
  struct Layer;
  std::unique_ptr<Layer> layer_;
};

}  // namespace solfara::platform
