// The in-memory machine: a screen of cells, queued keys, standard handles as
// byte buffers, files with faults a test can arm, a clock, an environment and
// a record of every command run. Exit unwinds to the test.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "failure_of.h"
#include "key_helpers.h"
#include "launcher/startup.h"
#include "platform/platform.h"
#include "session/session.h"

namespace solfara::testing {

using config::FileStep;
using platform::AccessMode;
using platform::CellPosition;
using platform::CriticalError;
using platform::CriticalKind;
using platform::FileCondition;
using platform::FileError;
using platform::FileStatus;
using platform::Key;
using platform::KeyCode;
using platform::Modifiers;

// Thrown by the machine's exit; carries the exit code.
struct MachineExit {
  int code;
};

// Thrown when the program waits for a key or a byte that the test never gave.
struct MachineStarved {};

class FakeScreen final : public platform::Screen {
 public:
  FakeScreen(int width, int height);
  bool Foreground() const override { return present && foreground; }
  bool WaitForeground() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int Continues() const override { return continues; }
  CellPosition ReadCursor() override;
  void Print(std::string_view bytes) override;
  void PutText(CellPosition at, std::string_view text) override;
  void BlankRow(int row) override;
  void ScrollWindow() override;
  void ScrollScreen() override;
  void MoveCursor(CellPosition to) override;
  void Bell() override { ++bells; }
  void Flush() override { ++flushes; }
  void HandOver() override;
  void Retake() override { handed_over = false; }

  /// One row of cells as bytes, W long.
  std::string Row(int row) const;
  /// One row less its trailing blanks.
  std::string Text(int row) const;
  /// Fills the screen with a character, so that blanking shows.
  void Fill(char c);
  /// A new window size, as a user dragging the window: what fits stays, the cursor inside.
  void Resize(int width, int height);

  bool present = true;     // there is a terminal
  bool foreground = true;  // the program is in its foreground; a wait makes it so ("fg")
  int foreground_waits = 0;
  int outside = 0;  // requests that address a cell off the screen
  CellPosition cursor{1, 1};
  bool handed_over = false;
  int continues = 0;  // times the program went on after a stop
  int flushes = 0;    // changes sent to the terminal, each one write there
  int bells = 0;
  int cursor_reads = 0;
  int prints = 0;  // texts printed in the stream form
  int scrolls = 0;
  bool last_row_written = false;  // row H changed other than by ClearScreen or the key line

 private:
  int width_;
  int height_;
  std::vector<std::string> cells_;
};

class FakeKeyboard final : public platform::Keyboard {
 public:
  void Open() override { raw = true; }
  void Close() override {
    if (raw) ++mode_changes;
    raw = false;
  }
  Key ReadKey() override;
  Key ReadWholeKey() override { return ReadKey(); }
  std::optional<Key> PollKey() override;
  void Discard() override;

  /// Keys typed together: the first is read, the rest are waiting behind it.
  void Type(std::vector<Key> burst) { bursts_.push_back(std::move(burst)); }
  /// All the characters at once, as a paste.
  void Paste(std::string_view text);
  /// Something changes the screen while the program waits: the change is made when the
  /// program reads on, and the read gives kScreenChanged as a terminal's does.
  void Change(std::function<void()> change);
  bool Empty() const { return bursts_.empty(); }

  bool raw = false;
  int discards = 0;
  int mode_changes = 0;        // times raw mode was left
  int reads_while_cooked = 0;  // keys read with the terminal in its normal mode

 private:
  std::deque<std::vector<Key>> bursts_;
  std::deque<std::function<void()>> changes_;  // one for each kScreenChanged queued
  bool in_burst_ = false;                      // the front burst has begun to be read
};

class FakeHandles final : public platform::StdHandles {
 public:
  bool InputIsConsole() const override { return input_console; }
  bool OutputIsConsole() const override { return output_console; }
  std::optional<std::uint8_t> ReadInput() override;
  FileStatus WriteOutput(std::string_view bytes) override;

  bool input_console = true;
  bool output_console = true;
  std::string input;
  std::size_t input_read = 0;
  std::string output;
  std::optional<CriticalError> output_fault;  // every write fails with it
  int output_fault_on = 0;                    // with it, only this write (from 1) fails
  int output_writes = 0;
};

// Files in memory; a test arms faults on them (Arm).
class FakeFiles final : public platform::Files {
 public:
  struct File {
    std::string bytes;
    bool directory = false;
    bool read_only = false;
    bool write_protected = false;  // on a read-only medium
  };

  bool CurrentDirectoryExists() override { return cwd.has_value(); }
  platform::OpenResult Open(std::string_view name, AccessMode mode) override;
  FileCondition Create(std::string_view name) override;
  void BeginSave(platform::FileHandle handle) override;
  void BeginRead(platform::FileHandle handle) override;
  platform::TransferResult ReadAt(platform::FileHandle handle, std::uint32_t offset, char* buffer,
                                  std::size_t size) override;
  platform::TransferResult WriteAt(platform::FileHandle handle, std::uint32_t offset,
                                   std::string_view bytes) override;
  FileCondition Close(platform::FileHandle handle) override;

  /// Arms a fault for an operation on a path; for kOpen, only in the given mode when set.
  void Arm(FileStep op, const std::string& path, FileCondition condition,
           std::optional<AccessMode> mode = std::nullopt);
  /// The medium holds only this many more bytes of writes.
  void LimitRoom(std::size_t bytes) { room = bytes; }

  std::optional<std::string> cwd = std::string("/work");
  std::map<std::string, File> files;
  std::optional<std::size_t> room;
  bool missing_after_create = false;  // the created file is gone again at once
  std::vector<std::string> log;       // "open rw /work/SOLFARA.CFG", "save", ...
  int open_handles = 0;

 private:
  // One armed fault: the operation on the path meets the condition.
  struct Armed {
    FileStep op;
    std::string path;
    FileCondition condition;
    std::optional<AccessMode> mode;
  };
  struct OpenFile {
    std::string path;
    AccessMode mode;
  };
  const Armed* Find(FileStep op, const std::string& path, std::optional<AccessMode> mode) const;
  std::string PathOf(std::string_view name) const { return *cwd + "/" + std::string(name); }
  std::vector<Armed> armed_;
  std::map<platform::FileHandle, OpenFile> open_;
  platform::FileHandle next_handle_ = 5;
};

class FakeProcesses final : public platform::Processes {
 public:
  struct Command {
    std::string interpreter;
    std::string command;
  };
  std::string DefaultInterpreter() const override { return "\\COMMAND.COM"; }
  platform::StartError Run(const std::string& interpreter, std::string_view command) override;

  std::vector<Command> runs;
  platform::StartError result = platform::StartError::kNone;
  std::function<void(const Command&)> on_run;  // what the command does meanwhile
};

class FakeHost final : public platform::Host {
 public:
  platform::Bytes CommandTail() const override { return tail; }
  std::pair<int, int> Version() const override { return version; }
  platform::TimeOfDayParts TimeOfDay() override { return time; }
  std::vector<std::string> Environment() const override { return environment; }
  void BreakCheckingOff() override { break_checking_on = false; }
  void RestoreBreakChecking() override { break_checking_on = true; }
  [[noreturn]] void Exit(int code) override { throw MachineExit{code}; }

  platform::Bytes tail;
  std::pair<int, int> version{6, 22};
  platform::TimeOfDayParts time{12, 0, 0, 0};
  std::vector<std::string> environment{"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"};
  bool break_checking_on = true;
};

class TestMachine {
 public:
  explicit TestMachine(int width = 80, int height = 25);

  /// Runs the whole program with the text after its name; gives the exit code.
  int Run(std::string_view tail);
  /// The core wired on this machine, made when first asked for, as the program makes it:
  /// set up the handles and the screen first.
  session::Session& Session();
  /// The configuration file on that session, as an action opens it, made when first asked
  /// for: every end closes it.
  config::ConfigFile& File();
  /// Both standard handles or one of them redirected.
  void RedirectInput(std::string bytes);
  void RedirectOutput();
  /// Runs steps that may end the program: the message of the numbered failure they
  /// reported on standard output, or "" when they return.
  template <typename F>
  std::string FailureOfSteps(F&& steps) {
    try {
      steps();
    } catch (const MachineExit&) {
      return FailureMessageOf(handles.output);
    }
    return "";
  }

  FakeScreen screen;
  FakeKeyboard keyboard;
  FakeHandles handles;
  FakeFiles files;
  FakeProcesses processes;
  FakeHost host;
  platform::Machine machine;
  launcher::MemorySteps memory;  // what a run's memory steps find, and the session's

 private:
  std::unique_ptr<session::Session> session_;
  std::unique_ptr<config::ConfigFile> file_;  // made after the session, so gone before it

 public:
  static constexpr const char* kConfigPath = "/work/SOLFARA.CFG";
};

}  // namespace solfara::testing
