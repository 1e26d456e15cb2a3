// The configuration file: fixed 30-byte records, record 1 the player command,
// records 2 to 21 the sound-file entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failures/failures.h"
#include "failures/site.h"
#include "platform/platform.h"
#include "session/session.h"

namespace solfara::config {

using failures::FailureCode;
using platform::Bytes;

/// The length of every record.
inline constexpr std::size_t RECORD_LENGTH = 30;
/// The sound-file entries, records 2 to 21.
inline constexpr int ENTRY_COUNT = 20;
/// The file's name, relative to the current directory.
inline constexpr std::string_view kConfigFileName = "SOLFARA.CFG";

// The steps on the file, each of which the system can refuse. A close after writes makes
// the file durable first.
enum class FileStep : std::uint8_t { kOpen, kCreate, kRead, kWrite, kClose };

/// After an open refused in one access mode, the mode to try next, if any: access refused
/// for reading and writing falls back to writing only, then to reading only.
std::optional<platform::AccessMode> NextOpenMode(platform::AccessMode tried,
                                                 platform::FileCondition refusal);
/// The failure for what the system said of a step: opening after its last try, creating the
/// missing file, or a record step (reading, writing, closing); nothing when the step holds.
std::optional<FailureCode> FileFailure(platform::FileCondition condition, FileStep step);

class ConfigFile {
 public:
  /// Uses the session's files; every refusal is reported to its ending with the caller's
  /// site. The file is open in the session's OpenFile, which every end closes.
  explicit ConfigFile(session::Session& session);
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  /// Opens SOLFARA.CFG in the current directory, creating it empty when it is missing.
  void OpenConfigFile(failures::Site site);
  /// Writes the text as record number record (from 1), cut or padded with blanks to 30.
  void WriteConfigRecord(std::int32_t record, std::string_view text, failures::Site site);
  /// Reads record number record without its trailing blanks; past the end: 30 NULs.
  Bytes ReadConfigRecord(std::int32_t record, failures::Site site);
  /// Makes the reads from here to the close see one whole save.
  void ReadWhole();
  /// Closes the file if it is open; written records are made durable first.
  void CloseConfigFile(failures::Site site);

 private:
  std::uint32_t Offset(std::int32_t record, failures::Site site);
  // Reports the failure the condition is at the step, if any.
  void Check(platform::FileCondition condition, FileStep step, failures::Site site);
  void DiskFull(failures::Site site);  // ends the program: the failure is reported

  platform::Files& files_;
  session::OpenFile& file_;
  session::Ending& ending_;
  bool write_protected_ = false;
  bool saving_ = false;  // a record has been written since the open
  char buffer_[RECORD_LENGTH] = {};
};

}  // namespace solfara::config
