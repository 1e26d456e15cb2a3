#include "platform/win32/win32_handles.h"

#include <optional>

#include "platform/win32/win32_errors.h"

namespace solfara::platform {
namespace {

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The device error a condition is on standard output, if it is one: a character device's.
std::optional<CriticalKind> DeviceError(FileCondition condition) {
  switch (condition) {
    case FileCondition::kWriteProtected:
      return CriticalKind::kWriteProtect;
    case FileCondition::kNoDevice:
      return CriticalKind::kUnknownUnit;
    case FileCondition::kNoMedium:
      return CriticalKind::kNotReady;
    case FileCondition::kUnknownMedium:
      return CriticalKind::kUnknownMedia;
    case FileCondition::kWriteFault:
      return CriticalKind::kWriteFault;
    case FileCondition::kIoError:
    case FileCondition::kDeviceFailure:
      return CriticalKind::kOther;
    default:
      return std::nullopt;
  }
}

// A file, a pipe or NUL has no console mode.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return Usable(handle) && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

Win32Handles::Win32Handles()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      input_console_(IsConsole(input_)),
      output_console_(IsConsole(output_)) {}

std::optional<std::uint8_t> Win32Handles::ReadInput() {
  unsigned char byte = 0;
  DWORD read = 0;
  // The end of a file, a pipe whose writer has gone, or a handle that cannot be read.
  if (!Usable(input_) || !ReadFile(input_, &byte, 1, &read, nullptr) || read != 1) {
    return std::nullopt;
  }
  return byte;
}

FileStatus Win32Handles::WriteOutput(std::string_view bytes) {
  if (!Usable(output_)) return {};
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(output_, data, static_cast<DWORD>(left), &written, nullptr)) {
      // A device error is not ignored; a full disk or a pipe whose reader has gone is.
      const std::optional<CriticalKind> kind = DeviceError(ConditionOfWin32Error(GetLastError()));
      if (!kind) break;
      return FileStatus{FileError::kCritical, CriticalError{*kind, false, false}};
    }
    if (written == 0) break;
    data += written;
    left -= written;
  }
  return {};
}

}  // namespace solfara::platform
