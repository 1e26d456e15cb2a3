// Any bytes from a terminal decode into keys, each taking at least one byte; a cursor report
// only while one is awaited, and never the break or a change of the screen.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/posix/posix_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool report_awaited = (data[0] & 1) != 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!bytes.empty()) {
    solfara::platform::Decoded d = solfara::platform::DecodeKey(bytes, false, report_awaited);
    if (!d.complete)
      d = solfara::platform::DecodeKey(bytes, true, report_awaited);  // the wait ran out
    if (!d.complete || d.consumed == 0 || d.consumed > bytes.size()) std::abort();
    // Only an awaited answer is one; and bytes never break the line or change the screen.
    if (d.sequence == solfara::platform::Sequence::kCursorReport && !report_awaited) std::abort();
    const solfara::platform::KeyCode code = d.key.code;
    if (code == solfara::platform::KeyCode::kBreak) std::abort();
    if (code == solfara::platform::KeyCode::kScreenChanged) std::abort();
    bytes.remove_prefix(d.consumed);
  }
  return 0;
}
