// Any typed line gives an item that lies inside it, or is refused.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/take_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string_view> item = solfara::console::TakeItem(line);
  if (!item) {
    // Only a comma or a second quote can make a line go on after its item.
    if (line.find(',') == std::string_view::npos && line.find('"') == std::string_view::npos) {
      std::abort();
    }
    return 0;
  }
  if (item->data() < line.data() || item->data() + item->size() > line.data() + line.size()) {
    std::abort();
  }
  if (line.find('"') == std::string_view::npos && !item->empty() &&
      (item->back() == ' ' || item->front() == ' ')) {
    std::abort();  // unquoted items lose their blanks at both ends
  }
  return 0;
}
