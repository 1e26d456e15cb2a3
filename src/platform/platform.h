// The seam between the launcher and the machine it runs on. The core talks to
// the screen, the keyboard, the standard handles, files, processes, the clock
// and the environment only through these interfaces. Two layers implement them,
// one chosen by the build: the POSIX layer in posix/ for Linux, and the Win32
// layer in win32/ for the Windows console; the test machine in tests/ keeps them
// in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace solfara::platform {

using Bytes = std::string;  // 8-bit texts in the screen's character set

struct CellPosition {
  int row = 1;     // counted from 1
  int column = 1;  // counted from 1
  bool operator==(const CellPosition&) const = default;
};

// The PC text screen: W x H cells, a cursor, a scrollable window of rows
// 1 to H - 1. Operations that change what is shown are collected until Flush.
// Output that only prints (Print) goes where the cursor stands, in the terminal's own
// terms; the cell operations draw from a known position, and are for the dialogue.
class Screen {
 public:
  virtual ~Screen() = default;
  /// Whether the screen is the program's to draw on now: there is a terminal and the program
  /// is in its foreground; otherwise every operation does nothing.
  virtual bool Foreground() const = 0;
  /// Waits, stopped by job control, until the program is in the terminal's foreground; false
  /// when that cannot come (no terminal at all).
  virtual bool WaitForeground() = 0;
  /// Number of columns W, as the window is now.
  virtual int Width() const = 0;
  /// Number of rows H, at least 2, as the window is now.
  virtual int Height() const = 0;
  /// Times the program has gone on after a stop; the terminal may show anything since.
  virtual int Continues() const = 0;
  /// Where the cursor stands, asked of the terminal, always on the screen. A terminal that
  /// does not answer gives row 1, column 1, and drawing then starts where its cursor stands.
  virtual CellPosition ReadCursor() = 0;
  /// Prints the bytes where the cursor stands, as the terminal shows a stream of text: each
  /// byte's glyph, CR and LF as line moves, BEL the bell, the terminal's own wrapping and
  /// scrolling. Nothing is asked of the terminal and none of its modes changes.
  virtual void Print(std::string_view bytes) = 0;
  /// Puts the bytes' glyphs on one row from the given cell on; cells past column W are dropped.
  virtual void PutText(CellPosition at, std::string_view text) = 0;
  /// Blanks one whole row.
  virtual void BlankRow(int row) = 0;
  /// Scrolls rows 1 to H - 1 up by one; the top row is lost, row H - 1 becomes blank.
  virtual void ScrollWindow() = 0;
  /// Scrolls every row up by one, row H too, which becomes blank.
  virtual void ScrollScreen() = 0;
  /// Moves the visible cursor.
  virtual void MoveCursor(CellPosition to) = 0;
  /// Sounds the bell.
  virtual void Bell() = 0;
  /// Sends everything collected since the last flush as one change.
  virtual void Flush() = 0;
  /// Gives the screen back in its normal state for another program, the cursor shown.
  virtual void HandOver() = 0;
  /// Takes the screen again after another program; ReadCursor then tells where it left the cursor.
  virtual void Retake() = 0;
};

// The keys of the PC keyboard as they are pressed: which key, and which of Shift, Alt and Ctrl
// are held with it. What a key does is the console's to decide.
enum class KeyCode : std::uint8_t {
  kCharacter,  // a character typed; Key::character holds its code
  kControl,    // a control code as typed (Ctrl with a letter, ...); Key::character holds it
  kEnter,
  kBackspace,
  kTab,
  kEsc,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUntypable,      // a character that the screen's character set has not
  kOther,          // any other key (Pause, the menu key, ...), or bytes that name no key
  kBreak,          // no key: Ctrl+Break, or nothing more can be typed
  kScreenChanged,  // no key: the window changed or the program went on after a stop
};

/// The function key F1 to F12 by its number.
constexpr KeyCode FunctionKey(int number) {
  return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + number - 1);
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool any() const { return shift || alt || ctrl; }
  bool operator==(const Modifiers&) const = default;
};

// A key as it was pressed. A character or a control code comes with the modifiers that did
// not go into typing it: Shift gives the capital, and Ctrl the control code.
struct Key {
  KeyCode code = KeyCode::kOther;
  std::uint8_t character = 0;
  Modifiers modifiers{};
  bool operator==(const Key&) const = default;
};

/// A key that is no character, with the modifiers held.
constexpr Key KeyOf(KeyCode code, Modifiers modifiers = {}) {
  return Key{code, 0, modifiers};
}

/// A character typed.
constexpr Key CharacterKey(std::uint8_t character, Modifiers modifiers = {}) {
  return Key{KeyCode::kCharacter, character, modifiers};
}

/// A control code as typed.
constexpr Key ControlKey(std::uint8_t code, Modifiers modifiers = {}) {
  return Key{KeyCode::kControl, code, modifiers};
}

// The keyboard, read as keys. Only used while a line is edited or a key is awaited.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// Starts reading keys (raw mode on a terminal).
  virtual void Open() = 0;
  /// Stops reading keys; the terminal is back in its normal mode.
  virtual void Close() = 0;
  /// Waits for the next key; kScreenChanged when the window changed or the program went on
  /// after a stop meanwhile.
  virtual Key ReadKey() = 0;
  /// Waits for one key and takes every byte it came as: a whole key sequence, or all the
  /// bytes of a character of several bytes (by their shape, whatever the locale). Gives
  /// kScreenChanged when the program went on after a stop meanwhile; a window change alone
  /// is no key.
  virtual Key ReadWholeKey() = 0;
  /// The next key if one is already waiting, without waiting.
  virtual std::optional<Key> PollKey() = 0;
  /// Discards every key typed ahead.
  virtual void Discard() = 0;
};

// What the system said of a step on a file, in its own terms: each layer names the
// condition it met, and what that means for the step is the core's to decide.
enum class FileCondition : std::uint8_t {
  kNone,                // the step went through
  kNotFound,            // no file of that name
  kPathNotFound,        // a directory of the path is missing, or the name cannot be one
  kExists,              // a file of that name is there already
  kNotAFile,            // the name is a directory or a device, not a file
  kAccessRefused,       // the file's or the directory's rights refuse the access
  kReadOnlyFileSystem,  // the file system is mounted for reading only
  kWriteProtected,      // the medium is write-protected
  kNoSpace,             // the medium (or the user's quota on it) is full
  kFileTooLarge,        // the file may grow no larger
  kDirectoryFull,       // the directory has no room for another entry
  kTooManyOpen,         // no free file handle, in the process or the system
  kBusy,                // another program has the file, or a part of it, locked
  kNoDevice,            // the unit does not exist
  kNoMedium,            // the drive holds no medium, or is not ready
  kUnknownMedium,       // the medium is not one the drive reads
  kIoError,             // an input or output error, which the device does not tell apart
  kWriteFault,          // the device failed a write
  kDeviceFailure,       // the device failed otherwise: a CRC, a seek, a sector, a command
  kOther,
};

enum class AccessMode : std::uint8_t { kReadWrite, kWriteOnly, kReadOnly };

// A critical device error met writing standard output.
enum class CriticalKind : std::uint8_t {
  kWriteProtect,
  kUnknownUnit,
  kNotReady,
  kUnknownMedia,
  kWriteFault,
  kOutOfPaper,
  kOther,
};

struct CriticalError {
  CriticalKind kind = CriticalKind::kOther;
  bool disk = true;                // a disk, not a character device
  bool sharing_violation = false;  // the extended error names a sharing or lock violation
};

// What a write to standard output met: only a device error counts there.
enum class FileError : std::uint8_t { kNone, kCritical };

struct FileStatus {
  FileError error = FileError::kNone;
  CriticalError critical{};
  bool ok() const { return error == FileError::kNone; }
};

// The two standard handles.
class StdHandles {
 public:
  virtual ~StdHandles() = default;
  /// Whether standard input is the console (a terminal).
  virtual bool InputIsConsole() const = 0;
  /// Whether standard output is the console (a terminal).
  virtual bool OutputIsConsole() const = 0;
  /// Reads one byte of redirected standard input; nothing at its end.
  virtual std::optional<std::uint8_t> ReadInput() = 0;
  /// Writes bytes unchanged to standard output; a short write goes unnoticed, a device error does
  /// not.
  virtual FileStatus WriteOutput(std::string_view bytes) = 0;
};

using FileHandle = int;

struct OpenResult {
  FileCondition condition = FileCondition::kNone;
  FileHandle handle = -1;
  bool write_protected = false;  // on a read-only medium: the first write meets write-protection
};

struct TransferResult {
  FileCondition condition = FileCondition::kNone;
  std::size_t count = 0;  // bytes moved; fewer than asked at the end of a file or on a full medium
};

// The file services.
class Files {
 public:
  virtual ~Files() = default;
  /// Whether the current directory still exists.
  virtual bool CurrentDirectoryExists() = 0;
  /// Opens an existing regular file, named relative to the current directory, without truncating.
  virtual OpenResult Open(std::string_view name, AccessMode mode) = 0;
  /// Creates a new empty file (failing when it exists) and closes it at once.
  virtual FileCondition Create(std::string_view name) = 0;
  /// Makes the writes from here to the close one save: the signals that end or stop the
  /// program wait for the close, and other saves of the file wait for this one (3 s at most).
  virtual void BeginSave(FileHandle handle) = 0;
  /// Makes the reads from here to the close see one whole save, never a part of one.
  virtual void BeginRead(FileHandle handle) = 0;
  /// Reads up to size bytes at the offset.
  virtual TransferResult ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                                std::size_t size) = 0;
  /// Writes the bytes at the offset in one write.
  virtual TransferResult WriteAt(FileHandle handle, std::uint32_t offset,
                                 std::string_view bytes) = 0;
  /// Closes the file, ending a save; after writes it is made durable first.
  virtual FileCondition Close(FileHandle handle) = 0;
};

enum class StartError : std::uint8_t { kNone, kNoMemory, kOther };

// Starting the command interpreter.
class Processes {
 public:
  virtual ~Processes() = default;
  /// The interpreter to run when the environment names none.
  virtual std::string DefaultInterpreter() const = 0;
  /// Runs the interpreter on one command ("run this, then return"), or on its own when the
  /// command is empty, and waits for its end.
  virtual StartError Run(const std::string& interpreter, std::string_view command) = 0;
};

struct TimeOfDayParts {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The rest of the operating system: version, clock, environment, break setting, exit.
class Host {
 public:
  virtual ~Host() = default;
  /// The text after the program name, as the user typed it.
  virtual Bytes CommandTail() const = 0;
  /// The operating system's version as DOS numbers it (major, minor).
  virtual std::pair<int, int> Version() const = 0;
  /// The local time of day.
  virtual TimeOfDayParts TimeOfDay() = 0;
  /// The environment strings, "NAME=value", in their order.
  virtual std::vector<std::string> Environment() const = 0;
  /// Switches break checking off, remembering the user's setting.
  virtual void BreakCheckingOff() = 0;
  /// Puts the user's break setting back in force.
  virtual void RestoreBreakChecking() = 0;
  /// Ends the process with the exit code; the terminal is given back first.
  [[noreturn]] virtual void Exit(int code) = 0;
};

// Everything the core is given.
struct Machine {
  Screen& screen;
  Keyboard& keyboard;
  StdHandles& handles;
  Files& files;
  Processes& processes;
  Host& host;
};

}  // namespace solfara::platform
