#include "console/take_item.h"

#include <new>

namespace solfara::console {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t SkipSeparators(std::string_view line, std::size_t p) {
  while (p < line.size() && IsSeparator(line[p])) ++p;
  return p;
}

}  // namespace

std::optional<std::string_view> TakeItem(std::string_view line) {
  std::size_t p = SkipSeparators(line, 0);
  std::string_view item;
  if (p < line.size() && line[p] == '"') {
    const std::size_t start = p + 1;
    const std::size_t close = line.find('"', start);
    // With no closing quote the rest of the line is the item, trailing blanks included.
    if (close == std::string_view::npos) {
      item = line.substr(start);
      p = line.size();
    } else {
      item = line.substr(start, close - start);
      p = close + 1;
    }
  } else {
    const std::size_t start = p;
    std::size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    // The position stays on the comma, which is no separator, so a line such as AB,CD is refused
    // below.
    p = end;
    while (end > start && line[end - 1] == ' ') --end;
    item = line.substr(start, end - start);
  }
  p = SkipSeparators(line, p);
  // An empty or blank line passes this test and gives an empty item, not nullopt.
  if (p < line.size()) return std::nullopt;
  return item;
}

std::optional<platform::Bytes> TextStorage::MakeText(std::string_view item) {
  if (refusals_ > 0) {
    --refusals_;
    return std::nullopt;
  }
  try {
    return platform::Bytes(item);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace solfara::console
