// What both file layers keep of each open configuration file alike, around the steps each
// makes on its own system: a lock that another program still holds when the wait for it is
// up refuses every read and write until the close; from a save's lock to the close, the
// events from outside that end or stop the program are held; a written file is made durable
// before it is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace solfara::platform {

/// How long a save or a whole read waits for another's lock. Another dialogue's save takes
/// milliseconds; a lock held longer belongs to another program.
inline constexpr std::chrono::seconds kLockWait{3};

/// What a lock is taken for: a save keeps every other save and whole read out, a whole read
/// keeps saves out.
enum class LockFor : std::uint8_t { kSave, kRead };

/// The files of a layer that keeps a Native of each open file, and holds the events that end
/// or stop the program while a Held lives.
template <typename Native, typename Held>
class SavedFiles : public Files {
 public:
  void BeginSave(FileHandle handle) final {
    State* state = Find(handle);
    if (state == nullptr || state->held || state->refused != FileCondition::kNone) return;
    // Another dialogue saving the same file finishes first; one that keeps its lock longer
    // than a save takes belongs to another program: a lock violation, with nothing written.
    if (!TakeLock(state->native, LockFor::kSave)) {
      state->refused = kLockViolation;
      return;
    }
    state->held = std::make_unique<Held>();
  }

  void BeginRead(FileHandle handle) final {
    State* state = Find(handle);
    // A save of the file finishes first, and none begins before the close.
    if (state != nullptr && !TakeLock(state->native, LockFor::kRead)) {
      state->refused = kLockViolation;
    }
  }

  TransferResult ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                        std::size_t size) final {
    const State* state = Find(handle);
    if (state == nullptr) return TransferResult{kNotOpen, 0};
    if (state->refused != FileCondition::kNone) return TransferResult{state->refused, 0};
    return Read(state->native, offset, buffer, size);
  }

  TransferResult WriteAt(FileHandle handle, std::uint32_t offset, std::string_view bytes) final {
    State* state = Find(handle);
    if (state == nullptr) return TransferResult{kNotOpen, 0};
    if (state->refused != FileCondition::kNone) return TransferResult{state->refused, 0};
    TransferResult result = Write(state->native, offset, bytes);
    if (result.condition == FileCondition::kNone) state->written = true;
    return result;
  }

  FileCondition Close(FileHandle handle) final {
    const auto it = files_.find(handle);
    if (it == files_.end()) return kNotOpen;
    const State state = std::move(it->second);
    files_.erase(it);
    // A written configuration is made durable before it counts as closed.
    const FileCondition flushed = state.written ? Flush(state.native) : FileCondition::kNone;
    const FileCondition closed = Release(state.native);
    return flushed == FileCondition::kNone
               ? closed
               : flushed;  // the held events act now, the file whole and closed
  }

 protected:
  /// Keeps a file the layer has just opened.
  void Opened(FileHandle handle, Native native) {
    State state;
    state.native = std::move(native);
    files_.insert_or_assign(handle, std::move(state));
  }

 private:
  // The layer's steps on an open file.
  /// Takes the lock, waiting for another holder at most kLockWait; false when it is still
  /// held by then. A file system without locks takes the file as it is.
  virtual bool TakeLock(Native& native, LockFor what) = 0;
  /// Reads up to size bytes at the offset.
  virtual TransferResult Read(const Native& native, std::uint32_t offset, char* buffer,
                              std::size_t size) = 0;
  /// Writes the bytes at the offset in one write.
  virtual TransferResult Write(const Native& native, std::uint32_t offset,
                               std::string_view bytes) = 0;
  /// Makes what was written durable.
  virtual FileCondition Flush(const Native& native) = 0;
  /// Gives up the lock, if one was taken, and closes the file.
  virtual FileCondition Release(const Native& native) = 0;

  struct State {
    Native native{};
    bool written = false;
    FileCondition refused =
        FileCondition::kNone;    // the lock is still another program's: no read or write is made
    std::unique_ptr<Held> held;  // from the save's lock to the close
  };

  static constexpr FileCondition kLockViolation = FileCondition::kBusy;
  static constexpr FileCondition kNotOpen = FileCondition::kOther;

  State* Find(FileHandle handle) {
    const auto it = files_.find(handle);
    return it == files_.end() ? nullptr : &it->second;
  }

  std::map<FileHandle, State> files_;
};

}  // namespace solfara::platform
