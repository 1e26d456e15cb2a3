// The configuration file's services on a Windows file system.
#pragma once

#include <windows.h>

#include "platform/platform.h"
#include "platform/saved_files.h"
#include "platform/win32/win32_control.h"

namespace solfara::platform {

// What the layer keeps of an open file.
struct Win32File {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool locked = false;  // the lock byte is taken
};

class Win32Files final : public SavedFiles<Win32File, HeldControlEvents> {
 public:
  bool CurrentDirectoryExists() override;
  OpenResult Open(std::string_view name, AccessMode mode) override;
  FileCondition Create(std::string_view name) override;

 private:
  bool TakeLock(Win32File& file, LockFor what) override;
  TransferResult Read(const Win32File& file, std::uint32_t offset, char* buffer,
                      std::size_t size) override;
  TransferResult Write(const Win32File& file, std::uint32_t offset,
                       std::string_view bytes) override;
  FileCondition Flush(const Win32File& file) override;
  FileCondition Release(const Win32File& file) override;

  FileHandle next_ = 5;  // after the numbers DOS gives its standard handles
};

}  // namespace solfara::platform
