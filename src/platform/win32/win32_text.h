// The program's bytes and the wide characters of the Win32 calls, through code page 437.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace solfara::platform {

/// The wide text of bytes in code page 437.
inline std::wstring Wide(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (const char c : bytes)
    wide += static_cast<wchar_t>(Cp437Character(static_cast<unsigned char>(c)));
  return wide;
}

/// The bytes of a wide text in code page 437; a character it cannot hold becomes '?'.
inline std::string Narrow(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (const wchar_t c : wide) {
    const std::optional<unsigned char> byte = Cp437Byte(static_cast<char16_t>(c));
    bytes += byte ? static_cast<char>(*byte) : '?';
  }
  return bytes;
}

}  // namespace solfara::platform
