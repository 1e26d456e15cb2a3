/*
 * Keeps fixed-length records in one file, opened in the most capable mode the platform grants and
 * then read or written one record at a time through a shared buffer. Record numbers become byte
 * offsets, and a refusal by the platform becomes a failure code that goes to the session's ending
 * together with the caller's site. The code after such a report relies on it not returning.
 * Opening must come first, since record steps on a closed file are failures, while closing a
 * closed file does nothing.
 */
#include "config/config_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace solfara::config {

using platform::AccessMode;
using platform::FileError;
using platform::FileStatus;
using platform::FileStep;

std::optional<AccessMode> NextOpenMode(AccessMode tried, const FileStatus& refusal) {
  // Another mode can only help when access itself was refused; other errors end the tries at once.
  if (refusal.error != FileError::kAccessDenied && refusal.error != FileError::kSharingViolation) {
    return std::nullopt;
  }
  switch (tried) {
    case AccessMode::kReadWrite:
      return AccessMode::kWriteOnly;
    case AccessMode::kWriteOnly:
      return AccessMode::kReadOnly;
    case AccessMode::kReadOnly:
      return std::nullopt;
  }
  return std::nullopt;
}

FailureCode FileFailure(FileStep step, const FileStatus& status) {
  // True for reading, writing and closing. It splits errors by step: a full disk while writing
  // gives kDiskFull, but while creating gives kPathFileAccessError.
  const bool record = step != FileStep::kOpen && step != FileStep::kCreate;
  switch (status.error) {
    case FileError::kCritical:
      return failures::CriticalFailureCode(status.critical);
    case FileError::kSharingViolation:
      return step == FileStep::kCreate ? FailureCode::kPathFileAccessError
                                       : FailureCode::kPermissionDenied;
    case FileError::kNoRoom:
      return step == FileStep::kCreate ? FailureCode::kTooManyFiles
                                       : FailureCode::kPathFileAccessError;
    case FileError::kPathNotFound:
      return record ? FailureCode::kPathFileAccessError : FailureCode::kPathNotFound;
    case FileError::kFileNotFound:
      // Missing again right after it was created.
      return step == FileStep::kOpen ? FailureCode::kFileNotFound
                                     : FailureCode::kPathFileAccessError;
    case FileError::kDiskFull:
      return record ? FailureCode::kDiskFull : FailureCode::kPathFileAccessError;
    default:
      return FailureCode::kPathFileAccessError;
  }
}

ConfigFile::ConfigFile(session::Session& session)
    : files_(session.machine.files), ending_(session.ending) {
  ending_.Closes(this);
}

// Withdraws the pointer given in the constructor, so that the ending cannot call CloseAtEnd on a
// destroyed object.
ConfigFile::~ConfigFile() {
  ending_.Closes(nullptr);
}

void ConfigFile::OpenConfigFile(failures::Site site) {
  if (!files_.CurrentDirectoryExists()) {
    ending_.ReportFailure(FailureCode::kDeviceUnavailable, site);
  }
  // A second open would overwrite handle_ and lose the handle still in use.
  if (open_) ending_.ReportFailure(FailureCode::kFileAlreadyOpen, site);
  // Relative to the current directory: its full path may be long or its parents closed.
  const std::string_view name = kConfigFileName;
  AccessMode mode = AccessMode::kReadWrite;
  platform::OpenResult result = files_.Open(name, mode);
  if (result.status.error == FileError::kFileNotFound) {
    const FileStatus created = files_.Create(name);
    if (!created.ok()) ending_.ReportFailure(FileFailure(FileStep::kCreate, created), site);
    // Creating yields only a status, so the handle comes from this second open; if refused, it
    // goes through the same fallback as the first.
    result = files_.Open(name, mode);
  }
  // Access refused: a read-only file still opens for reading, and fails at its first write.
  while (!result.status.ok()) {
    const std::optional<AccessMode> next = NextOpenMode(mode, result.status);
    // Must not return when next is empty, because the following line dereferences it.
    if (!next) ending_.ReportFailure(FileFailure(FileStep::kOpen, result.status), site);
    mode = *next;
    result = files_.Open(name, mode);
  }
  handle_ = result.handle;
  write_protected_ = result.write_protected;
  saving_ = false;
  open_ = true;
  std::memset(buffer_, 0, sizeof buffer_);
}

// Record 1 lies at offset 0, record 2 at 30 and record 21 at 600. The number is checked before the
// open state, so record 0 on a closed file reports a bad record number.
std::uint32_t ConfigFile::Offset(std::int32_t record, failures::Site site) {
  if (record < 1) ending_.ReportFailure(FailureCode::kBadRecordNumber, site);
  if (!open_) ending_.ReportFailure(FailureCode::kBadFileNameOrNumber, site);
  // Computed in 64 bits so that a large record number cannot wrap around and pass the check below;
  // record 143165577, at offset 4294967280, is the last one accepted.
  const std::uint64_t offset = (static_cast<std::uint64_t>(record) - 1) * RECORD_LENGTH;
  if (offset > std::numeric_limits<std::uint32_t>::max()) {
    ending_.ReportFailure(FailureCode::kBadRecordNumber, site);
  }
  return static_cast<std::uint32_t>(offset);
}

// The medium is full: the file is closed before the failure is reported.
void ConfigFile::DiskFull(failures::Site site) {
  // Cleared before the report, so that CloseAtEnd does not close the same handle again when the
  // program ends.
  open_ = false;
  (void)files_.Close(handle_);
  ending_.ReportFailure(FailureCode::kDiskFull, site);
}

void ConfigFile::WriteConfigRecord(std::int32_t record, std::string_view text,
                                   failures::Site site) {
  const std::uint32_t offset = Offset(record, site);
  // "ABC" keeps 3 bytes and gets 27 blanks; a text of 40 bytes loses its last 10.
  const std::size_t kept = std::min(text.size(), RECORD_LENGTH);
  std::memcpy(buffer_, text.data(), kept);
  std::memset(buffer_ + kept, ' ', RECORD_LENGTH - kept);
  // Checked before BeginSave, so a protected medium is refused without a save being started.
  if (write_protected_) {
    ending_.ReportFailure(failures::CriticalFailureCode({platform::CriticalKind::kWriteProtect}),
                          site);
  }
  // Only the first write after an open begins a save; later records join it until the close.
  if (!saving_) {
    files_.BeginSave(handle_);
    saving_ = true;
  }
  const platform::TransferResult result =
      files_.WriteAt(handle_, offset, std::string_view(buffer_, RECORD_LENGTH));
  if (result.status.error == FileError::kDiskFull) DiskFull(site);
  if (!result.status.ok())
    ending_.ReportFailure(FileFailure(FileStep::kWrite, result.status), site);
  // A short write without an error status also counts as a full disk.
  if (result.count < RECORD_LENGTH) DiskFull(site);
}

Bytes ConfigFile::ReadConfigRecord(std::int32_t record, failures::Site site) {
  const std::uint32_t offset = Offset(record, site);
  const platform::TransferResult result = files_.ReadAt(handle_, offset, buffer_, RECORD_LENGTH);
  if (!result.status.ok()) ending_.ReportFailure(FileFailure(FileStep::kRead, result.status), site);
  // Past the end of the file the record is NULs, which are not blanks.
  std::memset(buffer_ + result.count, 0, RECORD_LENGTH - result.count);
  // Only blanks are trimmed: an all-blank record comes back empty, while one cut short by the
  // file's end keeps its NULs and all 30 bytes.
  std::size_t length = RECORD_LENGTH;
  while (length > 0 && buffer_[length - 1] == ' ') --length;
  return Bytes(buffer_, length);
}

void ConfigFile::ReadWhole() {
  if (open_) files_.BeginRead(handle_);
}

void ConfigFile::CloseConfigFile(failures::Site site) {
  if (!open_) return;
  open_ = false;
  // Making the file durable may find the medium full: that is the failure of a write.
  const FileStatus status = files_.Close(handle_);
  if (!status.ok()) ending_.ReportFailure(FileFailure(FileStep::kClose, status), site);
}

void ConfigFile::CloseAtEnd() {
  if (!open_) return;
  open_ = false;
  (void)files_.Close(handle_);
}

}  // namespace solfara::config
