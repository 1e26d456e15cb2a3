// The real machine on Windows: the console, the standard handles, the file system and the
// processes of Win32.
#include "platform/system_machine.h"
#include "platform/win32_console.h"
#include "platform/win32_control.h"
#include "platform/win32_files.h"
#include "platform/win32_handles.h"
#include "platform/win32_host.h"
#include "platform/win32_processes.h"

namespace solfara::platform {
namespace {

Win32Host* host_for_handler = nullptr;

// A close, logoff or shutdown ends the program from the control handler's thread.
void GiveBackFromHandler() {
  if (host_for_handler != nullptr) host_for_handler->GiveBack();
}

}  // namespace

struct SystemMachine::Layer {
  Layer() : host(console) {}
  Win32Console console;
  Win32Handles handles;
  Win32Files files;
  Win32Processes processes;
  Win32Host host;
  Machine machine{console, console, handles, files, processes, host};
};

SystemMachine::SystemMachine(int /*argc*/, char** /*argv*/) : layer_(std::make_unique<Layer>()) {
  host_for_handler = &layer_->host;
  InstallControlHandler(GiveBackFromHandler);
}

SystemMachine::~SystemMachine() {
  host_for_handler = nullptr;
}

Machine& SystemMachine::machine() {
  return layer_->machine;
}

}  // namespace solfara::platform
