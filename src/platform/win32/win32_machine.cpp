/*
 * Gathers the Win32 console, handles, files, processes and host in one heap-held bundle and offers
 * them as a single Machine. The control handler takes a plain function with no context, so a
 * file-scope pointer leads it to the host.
 */
#include "platform/win32/win32_machine.h"

#include "platform/win32/win32_console.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_processes.h"

namespace solfara::platform {
namespace {

Win32Host* host_for_handler = nullptr;

// A close, logoff or shutdown ends the program from the control handler's thread.
void GiveBackFromHandler() {
  if (host_for_handler != nullptr) host_for_handler->GiveBack();
}

}  // namespace

struct Win32Machine::Parts {
  Parts() : host(console) {}
  Win32Console console;
  Win32Handles handles;
  Win32Files files;
  Win32Processes processes;
  Win32Host host;
  Machine machine{console, console, handles, files, processes, host};
};

Win32Machine::Win32Machine() : parts_(std::make_unique<Parts>()) {
  // Set before the handler is installed, so that an event arriving at once already finds the host.
  host_for_handler = &parts_->host;
  InstallControlHandler(GiveBackFromHandler);
}

Win32Machine::~Win32Machine() {
  // Cleared while parts_ still exists, since members are destroyed only after this body.
  host_for_handler = nullptr;
}

Machine& Win32Machine::machine() {
  return parts_->machine;
}

}  // namespace solfara::platform
