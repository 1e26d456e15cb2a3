#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/posix_errors.h"
#include "platform/posix_machine.h"
#include "platform/posix_signals.h"
#include "platform/posix_terminal.h"

extern char** environ;

namespace solfara::platform {
namespace {

constexpr std::size_t kMaxTail = 126;  // what DOS keeps of a command tail

class PosixHandles final : public StdHandles {
 public:
  PosixHandles() : input_console_(::isatty(0) == 1), output_console_(::isatty(1) == 1) {}
  bool InputIsConsole() const override { return input_console_; }
  bool OutputIsConsole() const override { return output_console_; }

  std::optional<std::uint8_t> ReadInput() override {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t n = ::read(0, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      return std::nullopt;  // the end of the input, or an input that cannot be read
    }
  }

  FileStatus WriteOutput(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(1, data, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EIO) {
          return FileStatus{FileError::kCritical,
                            CriticalError{CriticalKind::kOther, false, false}};
        }
        break;  // a full disk, a closed pipe or a closed handle goes unnoticed
      }
      if (n == 0) break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    return {};
  }

 private:
  bool input_console_;
  bool output_console_;
};

class PosixFiles final : public Files {
 public:
  bool CurrentDirectoryExists() override {
    // A removed directory can still be stood in; it has no links left.
    struct stat info {};
    return ::stat(".", &info) == 0 && info.st_nlink > 0;
  }

  // Names are opened relative to the current directory, so that neither the length of its
  // full path nor the rights on its parents matter.
  OpenResult Open(std::string_view name, AccessMode mode) override {
    const std::string path(name);
    int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    flags |= mode == AccessMode::kReadWrite   ? O_RDWR
             : mode == AccessMode::kWriteOnly ? O_WRONLY
                                              : O_RDONLY;
    // Only a regular file is a configuration file; a FIFO or a device is never waited on.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return OpenResult{FileStatus{FileError::kOther, {}}, -1};
    }
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return OpenResult{StatusOfErrno(errno, FileStep::kOpen), -1};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return OpenResult{FileStatus{FileError::kOther, {}}, -1};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct statvfs volume {};
    const bool read_only_volume = ::fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
    handles_[fd] = Handle{};
    return OpenResult{{}, fd, read_only_volume};
  }

  FileStatus Create(std::string_view name) override {
    const std::string path(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return StatusOfErrno(errno, FileStep::kCreate);
    ::close(fd);
    return {};
  }

  void BeginSave(FileHandle handle) override {
    Handle& state = handles_[handle];
    if (state.held) return;
    // Another dialogue saving the same file finishes first. A file system without locks
    // (some network ones) still takes the save.
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(handle, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
    state.held = std::make_unique<HeldSignals>();
  }

  TransferResult ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                        std::size_t size) override {
    for (;;) {
      const ssize_t n = ::pread(handle, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return TransferResult{{}, static_cast<std::size_t>(n)};
      if (errno != EINTR) return TransferResult{StatusOfErrno(errno, FileStep::kRead), 0};
    }
  }

  TransferResult WriteAt(FileHandle handle, std::uint32_t offset, std::string_view bytes) override {
    Handle& state = handles_[handle];
    for (;;) {
      const ssize_t n = ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n >= 0) {
        state.written = true;
        return TransferResult{{}, static_cast<std::size_t>(n)};
      }
      if (errno != EINTR) return TransferResult{StatusOfErrno(errno, FileStep::kWrite), 0};
    }
  }

  FileStatus Close(FileHandle handle) override {
    const auto it = handles_.find(handle);
    Handle state;
    if (it != handles_.end()) {
      state = std::move(it->second);
      handles_.erase(it);
    }
    // A written configuration is made durable before it counts as closed.
    FileStatus status;
    if (state.written && ::fsync(handle) != 0 && errno != EINVAL) {
      status = StatusOfErrno(errno, FileStep::kFlush);
    }
    if (::close(handle) != 0 && errno != EINTR && status.ok()) {
      status = StatusOfErrno(errno, FileStep::kClose);
    }
    return status;  // the held signals act now, with the file whole and closed
  }

 private:
  struct Handle {
    bool written = false;
    std::unique_ptr<HeldSignals> held;  // from the save's first write to the close
  };
  std::map<FileHandle, Handle> handles_;
};

class PosixProcesses final : public Processes {
 public:
  std::string DefaultInterpreter() const override { return "/bin/sh"; }

  StartError Run(const std::string& interpreter, std::string_view command) override {
    // "Run this one command" is what -c says to a POSIX shell; arguments end at a NUL.
    std::string name = interpreter;
    std::string dash_c = "-c";
    std::string text = std::string(command).c_str();
    std::vector<char*> argv{name.data()};
    if (!command.empty()) {
      argv.push_back(dash_c.data());
      argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // The interpreter gets every signal as the launcher found it at start: a handler of the
    // launcher's, or its ignoring of SIGINT and SIGQUIT, becomes the default again, and a
    // signal ignored at start (nohup) stays ignored.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setsigdefault(&attributes, &TakenFromDefault());
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, interpreter.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
      return error == ENOMEM || error == EAGAIN ? StartError::kNoMemory : StartError::kOther;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return StartError::kNone;
  }
};

class PosixHost final : public Host {
 public:
  PosixHost(int argc, char** argv, PosixTerminal& terminal) : terminal_(terminal) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) tail_ += ' ';
      tail_ += argv[i];
      if (tail_.size() >= kMaxTail) break;
    }
    if (tail_.size() > kMaxTail) tail_.resize(kMaxTail);
  }
  Bytes CommandTail() const override { return tail_; }
  std::pair<int, int> Version() const override { return {7, 10}; }
  MemoryState ProgramMemory() override { return MemoryState::kOk; }
  MemoryState TakeFreeMemory() override { return MemoryState::kOk; }
  bool SetUpTextStorage() override { return true; }
  std::optional<Bytes> MakeText(std::string_view bytes) override {
    try {
      return Bytes(bytes);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  TimeOfDayParts TimeOfDay() override {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return TimeOfDayParts{local.tm_hour, local.tm_min, local.tm_sec,
                          static_cast<int>(now.tv_nsec / 10'000'000)};
  }

  std::vector<std::string> Environment() const override {
    std::vector<std::string> strings;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) strings.emplace_back(*e);
    return strings;
  }

  void BreakCheckingOff() override {
    Ignore(SIGINT);
    Ignore(SIGQUIT);
  }

  // The user's setting is put back in the interpreter, which gets SIGINT and SIGQUIT at
  // their defaults; the launcher itself goes on ignoring them while it waits.
  void RestoreBreakChecking() override {}

  [[noreturn]] void Exit(int code) override {
    terminal_.Restore();
    ::_exit(code);
  }

 private:
  PosixTerminal& terminal_;
  Bytes tail_;
};

}  // namespace

struct PosixMachine::Parts {
  Parts(int argc, char** argv) : host(argc, argv, terminal) {}
  PosixTerminal terminal;
  PosixHandles handles;
  PosixFiles files;
  PosixProcesses processes;
  PosixHost host;
  Machine machine{terminal, terminal, handles, files, processes, host};
};

PosixMachine::PosixMachine(int argc, char** argv) {
  // A closed standard handle would be reused by the next file opened, the configuration
  // file among them, so that output meant for it would land there: park it on /dev/null.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd) break;
  }
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);
  parts_ = std::make_unique<Parts>(argc, argv);
}

PosixMachine::~PosixMachine() = default;

Machine& PosixMachine::machine() {
  return parts_->machine;
}

}  // namespace solfara::platform
