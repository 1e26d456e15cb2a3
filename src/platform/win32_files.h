// The configuration file's services on a Windows file system.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "platform/platform.h"
#include "platform/win32_control.h"

namespace solfara::platform {

class Win32Files final : public Files {
 public:
  bool CurrentDirectoryExists() override;
  OpenResult Open(std::string_view name, AccessMode mode) override;
  FileStatus Create(std::string_view name) override;
  void BeginSave(FileHandle handle) override;
  TransferResult ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                        std::size_t size) override;
  TransferResult WriteAt(FileHandle handle, std::uint32_t offset, std::string_view bytes) override;
  FileStatus Close(FileHandle handle) override;

 private:
  struct Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool written = false;
    bool locked = false;
    std::unique_ptr<HeldControlEvents> held;  // from the save's first write to the close
  };
  HANDLE Of(FileHandle handle) const;
  std::map<FileHandle, Handle> handles_;
  FileHandle next_ = 5;  // after the numbers DOS gives its standard handles
};

}  // namespace solfara::platform
