#include "config/config_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace solfara::config {

using platform::AccessMode;
using platform::FileCondition;

namespace {

// What each condition the system names means at each step: the one place that decides it.
struct FailureRow {
  FileCondition condition;
  std::optional<FailureCode> open, create, read, write, close;
};

constexpr FailureCode kAccess = FailureCode::kPathFileAccessError;
constexpr FailureCode kDenied = FailureCode::kPermissionDenied;
constexpr FailureCode kFull = FailureCode::kDiskFull;
constexpr FailureCode kIo = FailureCode::kDeviceIoError;

constexpr FailureRow kFailures[] = {
    // After the missing file was created, a missing file is a missing directory.
    {FileCondition::kNotFound, FailureCode::kFileNotFound, FailureCode::kPathNotFound, kAccess,
     kAccess, kAccess},
    {FileCondition::kPathNotFound, FailureCode::kPathNotFound, FailureCode::kPathNotFound, kAccess,
     kAccess, kAccess},
    // Made meanwhile by someone else: it is there to be opened.
    {FileCondition::kExists, kAccess, std::nullopt, kAccess, kAccess, kAccess},
    {FileCondition::kNotAFile, kAccess, kAccess, kAccess, kAccess, kAccess},
    // An open was tried again in every mode first; elsewhere a refusal is an access error.
    {FileCondition::kAccessRefused, kAccess, kAccess, kAccess, kAccess, kAccess},
    // Only a new file needs the medium written at once.
    {FileCondition::kReadOnlyFileSystem, kAccess, kDenied, kAccess, kAccess, kAccess},
    {FileCondition::kWriteProtected, kDenied, kDenied, kDenied, kDenied, kDenied},
    // No room for a new file is a full directory; a write, or making it durable, a full disk.
    {FileCondition::kNoSpace, kAccess, FailureCode::kTooManyFiles, kAccess, kFull, kFull},
    {FileCondition::kFileTooLarge, kAccess, kAccess, kAccess, kFull, kFull},
    {FileCondition::kDirectoryFull, kAccess, FailureCode::kTooManyFiles, kAccess, kAccess, kAccess},
    {FileCondition::kTooManyOpen, kAccess, kAccess, kAccess, kAccess, kAccess},
    {FileCondition::kBusy, kDenied, kAccess, kDenied, kDenied, kDenied},
    {FileCondition::kNoDevice, FailureCode::kDeviceUnavailable, FailureCode::kDeviceUnavailable,
     FailureCode::kDeviceUnavailable, FailureCode::kDeviceUnavailable,
     FailureCode::kDeviceUnavailable},
    {FileCondition::kNoMedium, FailureCode::kDiskNotReady, FailureCode::kDiskNotReady,
     FailureCode::kDiskNotReady, FailureCode::kDiskNotReady, FailureCode::kDiskNotReady},
    {FileCondition::kUnknownMedium, FailureCode::kDiskMediaError, FailureCode::kDiskMediaError,
     FailureCode::kDiskMediaError, FailureCode::kDiskMediaError, FailureCode::kDiskMediaError},
    // An error the device does not tell apart is a write fault when the step wrote.
    {FileCondition::kIoError, kIo, kIo, kIo, FailureCode::kDeviceFault, FailureCode::kDeviceFault},
    {FileCondition::kWriteFault, FailureCode::kDeviceFault, FailureCode::kDeviceFault,
     FailureCode::kDeviceFault, FailureCode::kDeviceFault, FailureCode::kDeviceFault},
    {FileCondition::kDeviceFailure, kIo, kIo, kIo, kIo, kIo},
    {FileCondition::kOther, kAccess, kAccess, kAccess, kAccess, kAccess},
};

}  // namespace

std::optional<AccessMode> NextOpenMode(AccessMode tried, FileCondition refusal) {
  if (refusal != FileCondition::kAccessRefused && refusal != FileCondition::kReadOnlyFileSystem &&
      refusal != FileCondition::kBusy) {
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

std::optional<FailureCode> FileFailure(FileCondition condition, FileStep step) {
  for (const FailureRow& row : kFailures) {
    if (row.condition != condition) continue;
    switch (step) {
      case FileStep::kOpen:
        return row.open;
      case FileStep::kCreate:
        return row.create;
      case FileStep::kRead:
        return row.read;
      case FileStep::kWrite:
        return row.write;
      case FileStep::kClose:
        return row.close;
    }
  }
  return std::nullopt;  // kNone: the step went through
}

ConfigFile::ConfigFile(session::Session& session)
    : files_(session.machine.files), file_(session.file), ending_(session.ending) {}

void ConfigFile::OpenConfigFile(failures::Site site) {
  if (!files_.CurrentDirectoryExists()) {
    ending_.ReportFailure(FailureCode::kDeviceUnavailable, site);
  }
  if (file_.IsOpen()) ending_.ReportFailure(FailureCode::kFileAlreadyOpen, site);
  // Relative to the current directory: its full path may be long or its parents closed.
  const std::string_view name = kConfigFileName;
  AccessMode mode = AccessMode::kReadWrite;
  platform::OpenResult result = files_.Open(name, mode);
  if (result.condition == FileCondition::kNotFound) {
    Check(files_.Create(name), FileStep::kCreate, site);
    result = files_.Open(name, mode);
  }
  // Access refused: a read-only file still opens for reading, and fails at its first write.
  while (result.condition != FileCondition::kNone) {
    const std::optional<AccessMode> next = NextOpenMode(mode, result.condition);
    if (!next) Check(result.condition, FileStep::kOpen, site);
    mode = *next;
    result = files_.Open(name, mode);
  }
  write_protected_ = result.write_protected;
  saving_ = false;
  file_.Opened(result.handle);
  std::memset(buffer_, 0, sizeof buffer_);
}

std::uint32_t ConfigFile::Offset(std::int32_t record, failures::Site site) {
  if (record < 1) ending_.ReportFailure(FailureCode::kBadRecordNumber, site);
  if (!file_.IsOpen()) ending_.ReportFailure(FailureCode::kBadFileNameOrNumber, site);
  const std::uint64_t offset = (static_cast<std::uint64_t>(record) - 1) * RECORD_LENGTH;
  if (offset > std::numeric_limits<std::uint32_t>::max()) {
    ending_.ReportFailure(FailureCode::kBadRecordNumber, site);
  }
  return static_cast<std::uint32_t>(offset);
}

void ConfigFile::Check(FileCondition condition, FileStep step, failures::Site site) {
  const std::optional<FailureCode> failure = FileFailure(condition, step);
  if (failure) ending_.ReportFailure(*failure, site);
}

// The medium is full: the file is closed before the failure is reported.
void ConfigFile::DiskFull(failures::Site site) {
  (void)file_.Close();
  ending_.ReportFailure(FailureCode::kDiskFull, site);
}

void ConfigFile::WriteConfigRecord(std::int32_t record, std::string_view text,
                                   failures::Site site) {
  const std::uint32_t offset = Offset(record, site);
  const std::size_t kept = std::min(text.size(), RECORD_LENGTH);
  std::memcpy(buffer_, text.data(), kept);
  std::memset(buffer_ + kept, ' ', RECORD_LENGTH - kept);
  if (write_protected_) Check(FileCondition::kWriteProtected, FileStep::kWrite, site);
  if (!saving_) {
    files_.BeginSave(file_.Handle());
    saving_ = true;
  }
  const platform::TransferResult result =
      files_.WriteAt(file_.Handle(), offset, std::string_view(buffer_, RECORD_LENGTH));
  const std::optional<FailureCode> failure = FileFailure(result.condition, FileStep::kWrite);
  if (failure == FailureCode::kDiskFull) DiskFull(site);
  if (failure) ending_.ReportFailure(*failure, site);
  if (result.count < RECORD_LENGTH) DiskFull(site);
}

Bytes ConfigFile::ReadConfigRecord(std::int32_t record, failures::Site site) {
  const std::uint32_t offset = Offset(record, site);
  const platform::TransferResult result =
      files_.ReadAt(file_.Handle(), offset, buffer_, RECORD_LENGTH);
  Check(result.condition, FileStep::kRead, site);
  // Past the end of the file the record is NULs, which are not blanks.
  std::memset(buffer_ + result.count, 0, RECORD_LENGTH - result.count);
  std::size_t length = RECORD_LENGTH;
  while (length > 0 && buffer_[length - 1] == ' ') --length;
  return Bytes(buffer_, length);
}

void ConfigFile::ReadWhole() {
  if (file_.IsOpen()) files_.BeginRead(file_.Handle());
}

void ConfigFile::CloseConfigFile(failures::Site site) {
  // Making the file durable may find the medium full: that is the failure of a write.
  Check(file_.Close(), FileStep::kClose, site);
}

}  // namespace solfara::config
