#include "platform/win32_control.h"

#include <atomic>

namespace solfara::platform {
namespace {

std::atomic<bool> reading_keys{false};
HANDLE break_signal = nullptr;  // manual reset: set by the handler, reset when taken
HANDLE no_save = nullptr;       // manual reset: set while no save is under way
void (*give_back_console)() = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  // An event during a save waits here until the file is closed, then takes its course.
  WaitForSingleObject(no_save, INFINITE);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (reading_keys.load()) SetEvent(break_signal);
    return TRUE;
  }
  if (give_back_console != nullptr) give_back_console();
  ExitProcess(0);
}

}  // namespace

void InstallControlHandler(void (*give_back)()) {
  give_back_console = give_back;
  if (break_signal == nullptr) break_signal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (no_save == nullptr) no_save = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // A handler of the launcher's own: the ignoring flag of SetConsoleCtrlHandler(NULL, TRUE)
  // would reach the player, which could then not be stopped with Ctrl+C.
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void SetReadingKeys(bool reading) {
  reading_keys.store(reading);
}

HANDLE BreakSignal() {
  return break_signal;
}

bool TakeBreak() {
  if (break_signal == nullptr || WaitForSingleObject(break_signal, 0) != WAIT_OBJECT_0) {
    return false;
  }
  ResetEvent(break_signal);
  return true;
}

HeldControlEvents::HeldControlEvents() {
  if (no_save != nullptr) ResetEvent(no_save);
}

HeldControlEvents::~HeldControlEvents() {
  if (no_save != nullptr) SetEvent(no_save);
}

}  // namespace solfara::platform
