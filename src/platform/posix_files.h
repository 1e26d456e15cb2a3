// The configuration file's services on the file system.
#pragma once

#include <map>
#include <memory>

#include "platform/platform.h"
#include "platform/posix_signals.h"

namespace solfara::platform {

class PosixFiles final : public Files {
 public:
  bool CurrentDirectoryExists() override;
  OpenResult Open(std::string_view name, AccessMode mode) override;
  FileStatus Create(std::string_view name) override;
  void BeginSave(FileHandle handle) override;
  void BeginRead(FileHandle handle) override;
  TransferResult ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                        std::size_t size) override;
  TransferResult WriteAt(FileHandle handle, std::uint32_t offset, std::string_view bytes) override;
  FileStatus Close(FileHandle handle) override;

 private:
  struct Handle {
    bool written = false;
    FileStatus refused;  // a lock still held by another program: no read or write is made
    std::unique_ptr<HeldSignals> held;  // from the save's first write to the close
  };
  std::map<FileHandle, Handle> handles_;
};

}  // namespace solfara::platform
