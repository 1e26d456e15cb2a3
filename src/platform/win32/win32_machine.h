// The real machine on Windows: the console, the standard handles, the file system and the
// processes of Win32.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace solfara::platform {

class Win32Machine {
 public:
  /// Takes the console and installs the control handler; the command tail comes from the
  /// command line itself.
  Win32Machine();
  ~Win32Machine();
  Win32Machine(const Win32Machine&) = delete;
  Win32Machine& operator=(const Win32Machine&) = delete;

  /// The interfaces the core is given.
  Machine& machine();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace solfara::platform
