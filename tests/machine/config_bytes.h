// Configuration files written out byte by byte for the tests.
#pragma once

#include <string>
#include <vector>

namespace solfara::testing {

/// One 30-byte record: the text padded with blanks, or cut.
inline std::string Record(const std::string& text) {
  return text.size() >= 30 ? text.substr(0, 30) : text + std::string(30 - text.size(), ' ');
}

/// A whole configuration: the player record, then 20 entry records.
inline std::string ConfigBytes(const std::string& player, const std::vector<std::string>& entries) {
  std::string bytes = Record(player);
  for (std::size_t k = 0; k < 20; ++k) bytes += Record(k < entries.size() ? entries[k] : "");
  return bytes;
}

}  // namespace solfara::testing
