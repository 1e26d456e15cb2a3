// The configuration file: fixed 30-byte records, record 1 the player command,
// records 2 to 21 the sound-file entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/ending.h"
#include "console/site.h"
#include "platform/platform.h"

namespace solfara::config {

using platform::Bytes;

inline constexpr std::size_t RECORD_LENGTH = 30;
inline constexpr int ENTRY_COUNT = 20;
inline constexpr std::string_view kConfigFileName = "SOLFARA.CFG";
// The last record whose offset still fits in 32 bits.
inline constexpr std::int32_t kLastRecord = 143'165'577;

class ConfigFile {
 public:
  ConfigFile(platform::Files& files, console::Ending& ending);

  void OpenConfigFile(console::Site site);
  void WriteConfigRecord(std::int32_t record, std::string_view text, console::Site site);
  Bytes ReadConfigRecord(std::int32_t record, console::Site site);
  void CloseConfigFile(console::Site site);
  /// Closes the file at the program's end; a refusal there is not reported.
  void CloseAtEnd();
  bool IsOpen() const { return open_; }

 private:
  [[noreturn]] void Fail(const platform::FileStatus& status, console::Site site);
  std::uint32_t Offset(std::int32_t record, console::Site site);

  platform::Files& files_;
  console::Ending& ending_;
  bool open_ = false;
  bool write_protected_ = false;
  bool saving_ = false;  // a record has been written since the open
  platform::FileHandle handle_ = -1;
  char buffer_[RECORD_LENGTH] = {};
};

}  // namespace solfara::config
