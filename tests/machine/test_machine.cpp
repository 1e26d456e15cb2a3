#include "test_machine.h"

#include <algorithm>
#include <stdexcept>

#include "launcher/launcher.h"

namespace solfara::testing {

namespace {
// 64 MiB. WriteAt still stores at this offset itself; beyond it, growing the string to a 32-bit
// offset could take up to 4 GiB.
constexpr std::uint32_t kFarOffset = 1U << 26;
// What an open makes room for, so that a write never takes memory, as a real file's does not:
// a whole configuration's bytes, and the log of its steps.
constexpr std::size_t kWriteRoom = 4096;
// Counted in log entries, not bytes, and reserved on top of those already there.
constexpr std::size_t kLogRoom = 64;
}  // namespace

// ---- Screen ------------------------------------------------------------------

// A screen has at least 2 rows and 1 column, as the platform promises the core (a smaller
// terminal is shown to it as that).
FakeScreen::FakeScreen(int width, int height)
    : width_(width), height_(height), cells_(height, std::string(width, ' ')) {
  // ScrollWindow blanks cells_[height_ - 2], which needs a second row to exist.
  if (width < 1 || height < 2) throw std::invalid_argument("a screen has at least 2 rows");
}

bool FakeScreen::WaitForeground() {
  ++foreground_waits;
  if (present) foreground = true;
  return present;
}

// The stored cursor is not clamped, only the answer. After 80 characters on an 80-column row the
// column is 81: this reports 80, and the next printed character still wraps.
CellPosition FakeScreen::ReadCursor() {
  ++cursor_reads;
  if (!Foreground()) return CellPosition{1, 1};
  // As the terminal's answer: always a cell of the screen.
  return CellPosition{std::clamp(cursor.row, 1, height_), std::clamp(cursor.column, 1, width_)};
}

// As a terminal prints a stream: auto-wrap with the pending wrap of the last column, and a
// line feed on the last row scrolls the whole screen.
void FakeScreen::Print(std::string_view bytes) {
  ++prints;
  if (!Foreground()) return;
  // The column stays as it is; on the last row the cells move up and the cursor keeps its row.
  const auto line_feed = [&] {
    if (cursor.row < height_) {
      ++cursor.row;
    } else {
      ScrollScreen();
    }
  };
  for (const char c : bytes) {
    if (c == '\r') {
      cursor.column = 1;
    } else if (c == '\n') {
      line_feed();
    } else if (c == '\a') {
      ++bells;
    } else {
      // The wrap waits for the next printable character, so a full row followed by "\r\n" goes
      // down one row, not two.
      if (cursor.column > width_) {
        cursor.column = 1;
        line_feed();
      }
      cells_[cursor.row - 1][cursor.column - 1] = c;
      ++cursor.column;  // past the last column: the pending wrap
    }
  }
}

// Text is cut at the right edge and the cursor does not move: five characters from column 78 of 80
// leave three on the screen. A start off the screen writes nothing and is counted in outside.
void FakeScreen::PutText(CellPosition at, std::string_view text) {
  if (!Foreground()) return;
  if (at.row < 1 || at.row > height_ || at.column < 1 || at.column > width_) {
    ++outside;
    return;
  }
  if (at.row == height_) last_row_written = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int column = at.column + static_cast<int>(i);
    if (column > width_) break;
    cells_[at.row - 1][column - 1] = text[i];
  }
}

void FakeScreen::BlankRow(int row) {
  if (!Foreground()) return;
  if (row < 1 || row > height_) {
    ++outside;
    return;
  }
  cells_[row - 1].assign(width_, ' ');
}

// The bottom row stays in place. With 25 rows, rows 2 to 24 move up to 1 to 23 and row 24 becomes
// blank.
void FakeScreen::ScrollWindow() {
  if (!Foreground()) return;
  ++scrolls;
  for (int row = 1; row < height_ - 1; ++row) cells_[row - 1] = cells_[row];
  cells_[height_ - 2].assign(width_, ' ');
}

void FakeScreen::ScrollScreen() {
  if (!Foreground()) return;
  ++scrolls;
  for (int row = 1; row < height_; ++row) cells_[row - 1] = cells_[row];
  cells_[height_ - 1].assign(width_, ' ');
}

// A position off the screen is counted but still stored as given; ReadCursor brings it inside when
// asked.
void FakeScreen::MoveCursor(CellPosition to) {
  if (!Foreground()) return;
  if (to.row < 1 || to.row > height_ || to.column < 1 || to.column > width_) ++outside;
  cursor = to;
}

void FakeScreen::HandOver() {
  handed_over = true;
}

// Rows count from 1; one outside the screen throws std::out_of_range.
std::string FakeScreen::Row(int row) const {
  return cells_.at(row - 1);
}

std::string FakeScreen::Text(int row) const {
  std::string text = Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void FakeScreen::Resize(int width, int height) {
  if (width < 1 || height < 2) throw std::invalid_argument("a screen has at least 2 rows");
  std::vector<std::string> cells(height, std::string(width, ' '));
  // Copies the top left part that both sizes share. width_ and height_ must still hold the old
  // size here, so they are updated after the loop.
  for (int row = 0; row < std::min(height, height_); ++row) {
    cells[row] = cells_[row].substr(0, std::min(width, width_));
    cells[row].resize(width, ' ');
  }
  cells_ = std::move(cells);
  width_ = width;
  height_ = height;
  cursor = {std::min(cursor.row, height), std::min(cursor.column, width)};
}

void FakeScreen::Fill(char c) {
  for (std::string& row : cells_) row.assign(width_, c);
}

// ---- Keyboard ----------------------------------------------------------------

Key FakeKeyboard::ReadKey() {
  if (!raw) ++reads_while_cooked;
  while (!bursts_.empty() && bursts_.front().empty()) bursts_.pop_front();
  if (bursts_.empty()) throw MachineStarved{};
  const Key key = bursts_.front().front();
  bursts_.front().erase(bursts_.front().begin());
  // Tells PollKey and Discard whether keys of this burst still wait; it must be set before the
  // emptied burst is dropped.
  in_burst_ = !bursts_.front().empty();
  if (!in_burst_) bursts_.pop_front();
  // The change runs after its key has left the queue and before the caller sees it, so the program
  // finds the screen already changed. A kScreenChanged queued through Type may have no change
  // behind it.
  if (key.code == KeyCode::kScreenChanged && !changes_.empty()) {
    changes_.front()();
    changes_.pop_front();
  }
  return key;
}

// Gives only the rest of a burst that ReadKey has begun. After Type({a, b}) and Type({c}), ReadKey
// gives a, PollKey gives b and then nothing; c waits for the next ReadKey.
std::optional<Key> FakeKeyboard::PollKey() {
  if (!in_burst_ || bursts_.empty()) return std::nullopt;
  return ReadKey();
}

// Drops the unread rest of the begun burst. Later bursts stay, as keys not yet typed.
void FakeKeyboard::Discard() {
  ++discards;
  if (in_burst_ && !bursts_.empty()) bursts_.pop_front();
  in_burst_ = false;
}

void FakeKeyboard::Change(std::function<void()> change) {
  changes_.push_back(std::move(change));
  Type({K(KeyCode::kScreenChanged)});
}

void FakeKeyboard::Paste(std::string_view text) {
  std::vector<Key> burst;
  // As a terminal sends them: a control code is passed on as it was typed.
  for (const char c : text) {
    // Without the cast, a byte from 128 up could be negative where char is signed, and would pass
    // for a control code.
    const auto code = static_cast<std::uint8_t>(c);
    burst.push_back(code < 32 ? platform::ControlKey(code) : platform::CharacterKey(code));
  }
  Type(std::move(burst));
}

// ---- Standard handles ----------------------------------------------------------

std::optional<std::uint8_t> FakeHandles::ReadInput() {
  if (input_read >= input.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input[input_read++]);
}

FileStatus FakeHandles::WriteOutput(std::string_view bytes) {
  ++output_writes;
  // The count has already gone up, so output_fault_on = 2 lets the first write through, fails the
  // second and lets the third through. A failed write adds nothing to output.
  if (output_fault && (output_fault_on == 0 || output_fault_on == output_writes)) {
    return FileStatus{FileError::kCritical, *output_fault};
  }
  output += bytes;
  return {};
}

// ---- Files -------------------------------------------------------------------

void FakeFiles::Arm(FileStep op, const std::string& path, FileCondition condition,
                    std::optional<AccessMode> mode) {
  armed_.push_back(Armed{op, path, condition, mode});
}

// The first matching fault in arming order wins, and it stays armed after use. A fault armed
// without a mode matches any mode.
const FakeFiles::Armed* FakeFiles::Find(FileStep op, const std::string& path,
                                        std::optional<AccessMode> mode) const {
  for (const Armed& a : armed_) {
    if (a.op == op && a.path == path && (!a.mode || !mode || *a.mode == *mode)) return &a;
  }
  return nullptr;
}

platform::OpenResult FakeFiles::Open(std::string_view name, AccessMode mode) {
  const std::string path = PathOf(name);
  static constexpr const char* kModes[] = {"rw", "w", "r"};
  log.push_back(std::string("open ") + kModes[static_cast<int>(mode)] + " " + path);
  if (const Armed* a = Find(FileStep::kOpen, path, mode)) return {a->condition, -1};
  const auto it = files.find(path);
  if (it == files.end()) return {FileCondition::kNotFound, -1};
  if (it->second.directory) return {FileCondition::kNotAFile, -1};
  if (it->second.read_only && mode != AccessMode::kReadOnly) {
    return {FileCondition::kAccessRefused, -1};
  }
  it->second.bytes.reserve(kWriteRoom);
  log.reserve(log.size() + kLogRoom);
  const platform::FileHandle handle = next_handle_++;
  open_[handle] = OpenFile{path, mode};
  ++open_handles;
  return {FileCondition::kNone, handle,
          it->second.write_protected && mode == AccessMode::kReadOnly};
}

FileCondition FakeFiles::Create(std::string_view name) {
  const std::string path = PathOf(name);
  log.push_back("create " + path);
  if (const Armed* a = Find(FileStep::kCreate, path, std::nullopt)) return a->condition;
  if (!missing_after_create) files[path] = File{};
  return FileCondition::kNone;
}

void FakeFiles::BeginSave(platform::FileHandle handle) {
  (void)open_.at(handle);
  log.push_back("save");
}

void FakeFiles::BeginRead(platform::FileHandle handle) {
  (void)open_.at(handle);
  log.push_back("read whole");
}

platform::TransferResult FakeFiles::ReadAt(platform::FileHandle handle, std::uint32_t offset,
                                           char* buffer, std::size_t size) {
  const OpenFile& f = open_.at(handle);
  log.push_back("read " + std::to_string(offset));
  if (const Armed* a = Find(FileStep::kRead, f.path, std::nullopt)) return {a->condition, 0};
  if (f.mode == AccessMode::kWriteOnly) return {FileCondition::kOther, 0};
  const std::string& bytes = files.at(f.path).bytes;
  if (offset >= bytes.size()) return {FileCondition::kNone, 0};
  const std::size_t n = std::min(size, bytes.size() - offset);
  std::copy_n(bytes.data() + offset, n, buffer);
  return {FileCondition::kNone, n};
}

platform::TransferResult FakeFiles::WriteAt(platform::FileHandle handle, std::uint32_t offset,
                                            std::string_view bytes) {
  const OpenFile& f = open_.at(handle);
  log.push_back("write " + std::to_string(offset));
  if (const Armed* a = Find(FileStep::kWrite, f.path, std::nullopt)) return {a->condition, 0};
  if (f.mode == AccessMode::kReadOnly) return {FileCondition::kOther, 0};
  std::size_t n = bytes.size();
  if (room) {
    n = std::min(n, *room);
    *room -= n;
  }
  std::string& data = files.at(f.path).bytes;
  // Far out of any real configuration: taken, but not kept in memory.
  if (offset > kFarOffset) return {FileCondition::kNone, n};
  if (data.size() < offset + n) data.resize(offset + n, '\0');
  std::copy_n(bytes.data(), n, data.begin() + offset);
  return {FileCondition::kNone, n};
}

// A close takes no memory, as a real file's does not.
FileCondition FakeFiles::Close(platform::FileHandle handle) {
  const auto it = open_.find(handle);
  log.push_back("close");
  if (it == open_.end()) return FileCondition::kOther;
  const Armed* armed = Find(FileStep::kClose, it->second.path, std::nullopt);
  open_.erase(it);
  --open_handles;
  return armed != nullptr ? armed->condition : FileCondition::kNone;
}

// ---- Processes ---------------------------------------------------------------

platform::StartError FakeProcesses::Run(const std::string& interpreter, std::string_view command) {
  // A refused start is not recorded in runs, and on_run is not called.
  if (result != platform::StartError::kNone) return result;
  runs.push_back({interpreter, std::string(command)});
  if (on_run) on_run(runs.back());
  return platform::StartError::kNone;
}

// ---- The machine -------------------------------------------------------------

TestMachine::TestMachine(int width, int height)
    : screen(width, height), machine{screen, keyboard, handles, files, processes, host} {}

int TestMachine::Run(std::string_view tail) {
  host.tail = std::string(tail);
  try {
    launcher::RunProgram(machine, memory);
  } catch (const MachineExit& exit) {
    return exit.code;
  }
  return -1;  // RunProgram never returns
}

session::Session& TestMachine::Session() {
  if (!session_) {
    session_ =
        std::make_unique<session::Session>(machine, console::TextStorage(memory.texts_refused));
  }
  return *session_;
}

config::ConfigFile& TestMachine::File() {
  // Calling Session() here makes the session before the file that depends on it.
  if (!file_) file_ = std::make_unique<config::ConfigFile>(Session());
  return *file_;
}

void TestMachine::RedirectInput(std::string bytes) {
  handles.input_console = false;
  handles.input = std::move(bytes);
}

void TestMachine::RedirectOutput() {
  handles.output_console = false;
}

}  // namespace solfara::testing
