#include "config/config_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace solfara::config {

using platform::AccessMode;
using platform::FileError;
using platform::FileStatus;

ConfigFile::ConfigFile(platform::Files& files, console::Ending& ending)
    : files_(files), ending_(ending) {}

// Record steps and closing: sharing violations are 70, everything else 75.
void ConfigFile::Fail(const FileStatus& status, console::Site site) {
  if (status.error == FileError::kCritical) ending_.RaiseCritical(status.critical, site);
  ending_.ReportFailure(status.error == FileError::kSharingViolation ? 70 : 75, site);
}

void ConfigFile::OpenConfigFile(console::Site site) {
  if (!files_.CurrentDirectoryExists()) ending_.ReportFailure(68, site);
  if (open_) ending_.ReportFailure(55, site);
  // Relative to the current directory: its full path may be long or its parents closed.
  const std::string_view path = kConfigFileName;

  platform::OpenResult result = files_.Open(path, AccessMode::kReadWrite);
  if (result.status.error == FileError::kFileNotFound) {
    const FileStatus created = files_.Create(path);
    if (created.error == FileError::kCritical) ending_.RaiseCritical(created.critical, site);
    if (created.error == FileError::kNoRoom) ending_.ReportFailure(67, site);
    if (created.error == FileError::kPathNotFound) ending_.ReportFailure(76, site);
    if (!created.ok()) ending_.ReportFailure(75, site);
    result = files_.Open(path, AccessMode::kReadWrite);
    if (result.status.error == FileError::kFileNotFound) ending_.ReportFailure(53, site);
  }
  // Access refused: a read-only file still opens for reading, and fails at its first write.
  for (const AccessMode fallback : {AccessMode::kWriteOnly, AccessMode::kReadOnly}) {
    const FileError e = result.status.error;
    if (e != FileError::kAccessDenied && e != FileError::kSharingViolation) break;
    result = files_.Open(path, fallback);
  }
  switch (result.status.error) {
    case FileError::kNone:
      break;
    case FileError::kCritical:
      ending_.RaiseCritical(result.status.critical, site);
    case FileError::kPathNotFound:
      ending_.ReportFailure(76, site);
    case FileError::kFileNotFound:
      ending_.ReportFailure(53, site);
    case FileError::kSharingViolation:
      ending_.ReportFailure(70, site);
    default:
      ending_.ReportFailure(75, site);
  }
  handle_ = result.handle;
  write_protected_ = result.write_protected;
  saving_ = false;
  open_ = true;
  std::memset(buffer_, 0, sizeof buffer_);
}

std::uint32_t ConfigFile::Offset(std::int32_t record, console::Site site) {
  if (record < 1) ending_.ReportFailure(63, site);
  if (!open_) ending_.ReportFailure(52, site);
  const std::uint64_t offset = (static_cast<std::uint64_t>(record) - 1) * RECORD_LENGTH;
  if (offset > std::numeric_limits<std::uint32_t>::max()) ending_.ReportFailure(63, site);
  return static_cast<std::uint32_t>(offset);
}

void ConfigFile::WriteConfigRecord(std::int32_t record, std::string_view text, console::Site site) {
  const std::uint32_t offset = Offset(record, site);
  const std::size_t kept = std::min(text.size(), RECORD_LENGTH);
  std::memcpy(buffer_, text.data(), kept);
  std::memset(buffer_ + kept, ' ', RECORD_LENGTH - kept);
  if (write_protected_) {
    ending_.RaiseCritical(platform::CriticalError{platform::CriticalKind::kWriteProtect}, site);
  }
  if (!saving_) {
    files_.BeginSave(handle_);
    saving_ = true;
  }
  const platform::TransferResult result =
      files_.WriteAt(handle_, offset, std::string_view(buffer_, RECORD_LENGTH));
  if (!result.status.ok()) Fail(result.status, site);
  if (result.count < RECORD_LENGTH) {
    (void)files_.Close(handle_);
    open_ = false;
    ending_.ReportFailure(61, site);
  }
}

Bytes ConfigFile::ReadConfigRecord(std::int32_t record, console::Site site) {
  const std::uint32_t offset = Offset(record, site);
  const platform::TransferResult result = files_.ReadAt(handle_, offset, buffer_, RECORD_LENGTH);
  if (!result.status.ok()) Fail(result.status, site);
  // Past the end of the file the record is NULs, which are not blanks.
  std::memset(buffer_ + result.count, 0, RECORD_LENGTH - result.count);
  std::size_t length = RECORD_LENGTH;
  while (length > 0 && buffer_[length - 1] == ' ') --length;
  return Bytes(buffer_, length);
}

void ConfigFile::CloseConfigFile(console::Site site) {
  if (!open_) return;
  open_ = false;
  const FileStatus status = files_.Close(handle_);
  // Making the file durable found the medium full: the records did not all land.
  if (status.error == FileError::kDiskFull) ending_.ReportFailure(61, site);
  if (!status.ok()) Fail(status, site);
}

void ConfigFile::CloseAtEnd() {
  if (!open_) return;
  open_ = false;
  (void)files_.Close(handle_);
}

}  // namespace solfara::config
