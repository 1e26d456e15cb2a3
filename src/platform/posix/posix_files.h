// The configuration file's services on the file system.
#pragma once

#include "platform/platform.h"
#include "platform/posix/posix_signals.h"
#include "platform/saved_files.h"

namespace solfara::platform {

// Each open file is its descriptor, which is also its handle.
class PosixFiles final : public SavedFiles<int, HeldSignals> {
 public:
  bool CurrentDirectoryExists() override;
  OpenResult Open(std::string_view name, AccessMode mode) override;
  FileCondition Create(std::string_view name) override;

 private:
  bool TakeLock(int& fd, LockFor what) override;
  TransferResult Read(const int& fd, std::uint32_t offset, char* buffer, std::size_t size) override;
  TransferResult Write(const int& fd, std::uint32_t offset, std::string_view bytes) override;
  FileCondition Flush(const int& fd) override;
  FileCondition Release(const int& fd) override;
};

}  // namespace solfara::platform
