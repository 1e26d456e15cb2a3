#include "platform/win32/win32_control.h"

#include <atomic>

namespace solfara::platform {
namespace {

std::atomic<bool> g_reading_keys{false};
HANDLE g_break_signal = nullptr;  // manual reset: set by the handler, reset when taken
HANDLE g_no_save = nullptr;       // manual reset: set while no save is under way
void (*g_give_back_console)() = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  // An event during a save waits here until the file is closed, then takes its course.
  WaitForSingleObject(g_no_save, INFINITE);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (g_reading_keys.load()) SetEvent(g_break_signal);
    return TRUE;
  }
  if (g_give_back_console != nullptr) g_give_back_console();
  ExitProcess(0);
}

}  // namespace

void InstallControlHandler(void (*give_back)()) {
  g_give_back_console = give_back;
  if (g_break_signal == nullptr) g_break_signal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_no_save == nullptr) g_no_save = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // A handler of the launcher's own: the ignoring flag of SetConsoleCtrlHandler(NULL, TRUE)
  // would reach the player, which could then not be stopped with Ctrl+C.
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void SetReadingKeys(bool reading) {
  g_reading_keys.store(reading);
}

HANDLE BreakSignal() {
  return g_break_signal;
}

bool TakeBreak() {
  if (g_break_signal == nullptr || WaitForSingleObject(g_break_signal, 0) != WAIT_OBJECT_0) {
    return false;
  }
  ResetEvent(g_break_signal);
  return true;
}

HeldControlEvents::HeldControlEvents() {
  if (g_no_save != nullptr) ResetEvent(g_no_save);
}

HeldControlEvents::~HeldControlEvents() {
  if (g_no_save != nullptr) SetEvent(g_no_save);
}

}  // namespace solfara::platform
