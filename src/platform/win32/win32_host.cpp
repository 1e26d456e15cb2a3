#include "platform/win32/win32_host.h"

#include "platform/win32/win32_text.h"

namespace solfara::platform {
namespace {

// Critical errors fail the call instead of asking the user.
constexpr UINT kOwnErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

}  // namespace

Bytes CommandTailOf(std::wstring_view command_line) {
  std::size_t i = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    const std::size_t close = command_line.find(L'"', 1);
    i = close == std::wstring_view::npos ? command_line.size() : close + 1;
  } else {
    while (i < command_line.size() && command_line[i] != L' ' && command_line[i] != L'\t') ++i;
  }
  return Narrow(command_line.substr(i));
}

std::string DosEnvironmentString(std::wstring_view entry) {
  std::string bytes = Narrow(entry);
  // Windows keeps a drive's current directory as "=C:=C:\..."; its name starts after the "=".
  const std::size_t equals = bytes.find('=', 1);
  const std::size_t name_end = equals == std::string::npos ? bytes.size() : equals;
  for (std::size_t i = 0; i < name_end; ++i) {
    if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<char>(bytes[i] - 'a' + 'A');
  }
  return bytes;
}

Win32Host::Win32Host(Win32Console& console)
    : console_(console),
      tail_(CommandTailOf(GetCommandLineW())),
      error_mode_(SetErrorMode(kOwnErrorMode)) {}

TimeOfDayParts Win32Host::TimeOfDay() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return TimeOfDayParts{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

std::vector<std::string> Win32Host::Environment() const {
  std::vector<std::string> strings;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return strings;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
    strings.push_back(DosEnvironmentString(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return strings;
}

// The control handler takes Ctrl+C and Ctrl+Break at all times; what changes around a
// command is the error mode, which the command inherits.
void Win32Host::BreakCheckingOff() {
  SetErrorMode(kOwnErrorMode);
}

void Win32Host::RestoreBreakChecking() {
  SetErrorMode(error_mode_);
}

void Win32Host::GiveBack() {
  console_.Restore();
  SetErrorMode(error_mode_);
}

void Win32Host::Exit(int code) {
  GiveBack();
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace solfara::platform
