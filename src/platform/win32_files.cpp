#include "platform/win32_files.h"

#include <chrono>

#include "platform/win32_errors.h"
#include "platform/win32_text.h"

namespace solfara::platform {
namespace {

// The save's lock is one byte far past any record, which no read or write touches: Windows
// locks are mandatory, and list and random play must go on reading while a dialogue saves.
constexpr DWORD kLockLow = 0;
constexpr DWORD kLockHigh = 0x40000000;  // offset 2^62
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr DWORD kLockRetryMs = 20;

// DOS's compatibility mode: other programs may read and write the file meanwhile.
constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;

OVERLAPPED At(std::uint32_t offset) {
  OVERLAPPED where{};
  where.Offset = offset;
  return where;
}

}  // namespace

bool Win32Files::CurrentDirectoryExists() {
  const DWORD attributes = GetFileAttributesW(L".");
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HANDLE Win32Files::Of(FileHandle handle) const {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? INVALID_HANDLE_VALUE : it->second.file;
}

// Names are opened relative to the current directory, as DOS would.
OpenResult Win32Files::Open(std::string_view name, AccessMode mode) {
  const DWORD access = mode == AccessMode::kReadWrite   ? GENERIC_READ | GENERIC_WRITE
                       : mode == AccessMode::kWriteOnly ? GENERIC_WRITE
                                                        : GENERIC_READ;
  const HANDLE file = CreateFileW(Wide(name).c_str(), access, kShared, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return OpenResult{StatusOfWin32Error(GetLastError(), FileStep::kOpen), -1};
  }
  // Only a file on a disk is a configuration file; a device name is never read or written.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return OpenResult{FileStatus{FileError::kOther, {}}, -1};
  }
  DWORD flags = 0;
  const bool read_only_volume =
      GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME) != 0;
  const FileHandle handle = next_++;
  handles_[handle].file = file;
  return OpenResult{{}, handle, read_only_volume};
}

FileStatus Win32Files::Create(std::string_view name) {
  const HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, kShared, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return StatusOfWin32Error(GetLastError(), FileStep::kCreate);
  CloseHandle(file);
  return {};
}

void Win32Files::BeginSave(FileHandle handle) {
  Handle& state = handles_[handle];
  if (state.held) return;
  // Another dialogue saving the same file finishes first; one that keeps its lock longer
  // than a save takes belongs to another program, and the save goes on without it.
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    OVERLAPPED where{};
    where.Offset = kLockLow;
    where.OffsetHigh = kLockHigh;
    if (LockFileEx(state.file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &where)) {
      state.locked = true;
      break;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    Sleep(kLockRetryMs);
  }
  state.held = std::make_unique<HeldControlEvents>();
}

TransferResult Win32Files::ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                                  std::size_t size) {
  OVERLAPPED where = At(offset);
  DWORD read = 0;
  if (!ReadFile(Of(handle), buffer, static_cast<DWORD>(size), &read, &where)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return TransferResult{{}, 0};  // past the end: no error
    return TransferResult{StatusOfWin32Error(error, FileStep::kRead), 0};
  }
  return TransferResult{{}, read};
}

TransferResult Win32Files::WriteAt(FileHandle handle, std::uint32_t offset,
                                   std::string_view bytes) {
  Handle& state = handles_[handle];
  OVERLAPPED where = At(offset);
  DWORD written = 0;
  if (!WriteFile(state.file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &where)) {
    return TransferResult{StatusOfWin32Error(GetLastError(), FileStep::kWrite), written};
  }
  state.written = true;
  return TransferResult{{}, written};
}

FileStatus Win32Files::Close(FileHandle handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return FileStatus{FileError::kOther, {}};
  Handle state = std::move(it->second);
  handles_.erase(it);
  // A written configuration is made durable before it counts as closed.
  FileStatus status;
  if (state.written && !FlushFileBuffers(state.file)) {
    status = StatusOfWin32Error(GetLastError(), FileStep::kFlush);
  }
  if (state.locked) {
    OVERLAPPED where{};
    where.Offset = kLockLow;
    where.OffsetHigh = kLockHigh;
    UnlockFileEx(state.file, 0, 1, 0, &where);
  }
  if (!CloseHandle(state.file) && status.ok()) {
    status = StatusOfWin32Error(GetLastError(), FileStep::kClose);
  }
  return status;  // the held control events act now, with the file whole and closed
}

}  // namespace solfara::platform
