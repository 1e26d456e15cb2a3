#include "platform/win32/win32_files.h"

#include <chrono>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_text.h"

namespace solfara::platform {
namespace {

// The save's lock is one byte far past any record, which no read or write touches: Windows
// locks are mandatory, and list and random play must go on reading while a dialogue saves.
constexpr DWORD kLockLow = 0;
constexpr DWORD kLockHigh = 0x40000000;  // offset 2^62
constexpr DWORD kLockRetryMs = 20;

// DOS's compatibility mode: other programs may read and write the file meanwhile.
constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;

OVERLAPPED At(std::uint32_t offset) {
  OVERLAPPED where{};
  where.Offset = offset;
  return where;
}

// Takes the lock byte, exclusive or shared, waiting for another holder at most kLockWait;
// false when it is still held by then. A file system without locks takes the file as it is.
bool LockByte(HANDLE file, DWORD kind, bool& locked) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    OVERLAPPED where{};
    where.Offset = kLockLow;
    where.OffsetHigh = kLockHigh;
    if (LockFileEx(file, kind | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
      locked = true;
      return true;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(kLockRetryMs);
  }
}

}  // namespace

bool Win32Files::CurrentDirectoryExists() {
  const DWORD attributes = GetFileAttributesW(L".");
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Names are opened relative to the current directory, as DOS would.
OpenResult Win32Files::Open(std::string_view name, AccessMode mode) {
  const DWORD access = mode == AccessMode::kReadWrite   ? GENERIC_READ | GENERIC_WRITE
                       : mode == AccessMode::kWriteOnly ? GENERIC_WRITE
                                                        : GENERIC_READ;
  const HANDLE file = CreateFileW(Wide(name).c_str(), access, kShared, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return OpenResult{ConditionOfWin32Error(GetLastError()), -1};
  }
  // Only a file on a disk is a configuration file; a device name is never read or written.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return OpenResult{FileCondition::kNotAFile, -1};
  }
  DWORD flags = 0;
  const bool read_only_volume =
      GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME) != 0;
  const FileHandle handle = next_++;
  Opened(handle, Win32File{file});
  return OpenResult{FileCondition::kNone, handle, read_only_volume};
}

FileCondition Win32Files::Create(std::string_view name) {
  const HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, kShared, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ConditionOfWin32Error(GetLastError());
  CloseHandle(file);
  return FileCondition::kNone;
}

bool Win32Files::TakeLock(Win32File& file, LockFor what) {
  if (what == LockFor::kSave) return LockByte(file.handle, LOCKFILE_EXCLUSIVE_LOCK, file.locked);
  // The byte taken already keeps saves out.
  return file.locked || LockByte(file.handle, 0, file.locked);
}

TransferResult Win32Files::Read(const Win32File& file, std::uint32_t offset, char* buffer,
                                std::size_t size) {
  OVERLAPPED where = At(offset);
  DWORD read = 0;
  if (!ReadFile(file.handle, buffer, static_cast<DWORD>(size), &read, &where)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF)
      return TransferResult{FileCondition::kNone, 0};  // past the end: no error
    return TransferResult{ConditionOfWin32Error(error), 0};
  }
  return TransferResult{FileCondition::kNone, read};
}

TransferResult Win32Files::Write(const Win32File& file, std::uint32_t offset,
                                 std::string_view bytes) {
  OVERLAPPED where = At(offset);
  DWORD written = 0;
  if (!WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &where)) {
    return TransferResult{ConditionOfWin32Error(GetLastError()), written};
  }
  return TransferResult{FileCondition::kNone, written};
}

FileCondition Win32Files::Flush(const Win32File& file) {
  if (!FlushFileBuffers(file.handle)) return ConditionOfWin32Error(GetLastError());
  return FileCondition::kNone;
}

FileCondition Win32Files::Release(const Win32File& file) {
  if (file.locked) {
    OVERLAPPED where{};
    where.Offset = kLockLow;
    where.OffsetHigh = kLockHigh;
    UnlockFileEx(file.handle, 0, 1, 0, &where);
  }
  if (!CloseHandle(file.handle)) return ConditionOfWin32Error(GetLastError());
  return FileCondition::kNone;
}

}  // namespace solfara::platform
