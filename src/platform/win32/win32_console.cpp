#include "platform/win32/win32_console.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_keys.h"

namespace solfara::platform {
namespace {

// The standard handle when it is the console, else the console opened by its own name:
// a program whose standard handles are redirected still has the user's console.
HANDLE ConsoleHandle(DWORD which, const wchar_t* name, bool& owned) {
  DWORD mode = 0;
  HANDLE standard = GetStdHandle(which);
  if (standard != nullptr && standard != INVALID_HANDLE_VALUE && GetConsoleMode(standard, &mode)) {
    return standard;
  }
  HANDLE opened =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return nullptr;
  if (!GetConsoleMode(opened, &mode)) {
    CloseHandle(opened);
    return nullptr;
  }
  owned = true;
  return opened;
}

COORD Coord(BufferCell cell) {
  return COORD{static_cast<SHORT>(cell.x), static_cast<SHORT>(cell.y)};
}

// The window the screen buffer shows.
WindowGeometry WindowOf(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GeometryOf(info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                    info.srWindow.Bottom);
}

SMALL_RECT Rect(const BufferRect& r) {
  return SMALL_RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top),
                    static_cast<SHORT>(r.right), static_cast<SHORT>(r.bottom)};
}

}  // namespace

Win32Console::Win32Console() {
  out_ = ConsoleHandle(STD_OUTPUT_HANDLE, L"CONOUT$", own_out_);
  in_ = ConsoleHandle(STD_INPUT_HANDLE, L"CONIN$", own_in_);
  if (out_ != nullptr) {
    GetConsoleMode(out_, &out_mode_);
    have_cursor_ = GetConsoleCursorInfo(out_, &cursor_) != 0;
  }
  if (in_ != nullptr) GetConsoleMode(in_, &in_mode_);
}

Win32Console::~Win32Console() {
  Restore();
  if (own_out_) CloseHandle(out_);
  if (own_in_) CloseHandle(in_);
}

bool Win32Console::Info(CONSOLE_SCREEN_BUFFER_INFO& info) const {
  return Present() && GetConsoleScreenBufferInfo(out_, &info);
}

// Read again at every operation: the user may resize or scroll the window at any time.
WindowGeometry Win32Console::Geometry() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!Info(info)) return WindowGeometry{};
  return WindowOf(info);
}

int Win32Console::Width() const {
  return Geometry().width;
}

int Win32Console::Height() const {
  return Geometry().height;
}

CellPosition Win32Console::ReadCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!Info(info)) return CellPosition{};
  const WindowGeometry window = WindowOf(info);
  return ToScreen(window, BufferCell{info.dwCursorPosition.X, info.dwCursorPosition.Y});
}

void Win32Console::Print(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // CR, LF and BEL are the console's own moves and bell; every other byte is its glyph.
    const bool control = c == '\r' || c == '\n' || c == '\a';
    printed_ += static_cast<wchar_t>(control ? byte : Cp437GlyphCode(byte));
  }
}

void Win32Console::PutText(CellPosition at, std::string_view text) {
  const WindowGeometry window = Geometry();
  if (!Present() || !InWindow(window, at)) return;
  const std::size_t n =
      std::min(text.size(), static_cast<std::size_t>(window.width - at.column + 1));
  // The cells keep their colours; no byte is ever taken as a control code.
  std::wstring glyphs;
  glyphs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    glyphs += static_cast<wchar_t>(Cp437GlyphCode(static_cast<unsigned char>(text[i])));
  }
  DWORD written = 0;
  WriteConsoleOutputCharacterW(out_, glyphs.data(), static_cast<DWORD>(n),
                               Coord(ToBuffer(window, at)), &written);
}

void Win32Console::BlankRow(int row) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!Info(info)) return;
  const WindowGeometry window = WindowOf(info);
  if (!InWindow(window, {row, 1})) return;
  const COORD start = Coord(ToBuffer(window, {row, 1}));
  DWORD done = 0;
  FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(window.width), start, &done);
  FillConsoleOutputAttribute(out_, info.wAttributes, static_cast<DWORD>(window.width), start,
                             &done);
}

void Win32Console::Scroll(int last) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!Info(info)) return;
  const WindowGeometry window = WindowOf(info);
  const std::optional<struct Scroll> scroll = ScrollRows(window, last);
  if (!scroll) {
    BlankRow(1);  // a window of one row to scroll: it is only blanked
    return;
  }
  const SMALL_RECT moved = Rect(scroll->moved);
  const SMALL_RECT clip = Rect(scroll->clip);
  CHAR_INFO fill{};
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = info.wAttributes;
  ScrollConsoleScreenBufferW(out_, &moved, &clip, Coord(scroll->to), &fill);
}

void Win32Console::ScrollWindow() {
  Scroll(Height() - 1);
}

void Win32Console::ScrollScreen() {
  Scroll(Height());
}

void Win32Console::MoveCursor(CellPosition to) {
  const WindowGeometry window = Geometry();
  if (!Present()) return;
  to.row = std::clamp(to.row, 1, window.rows);
  to.column = std::clamp(to.column, 1, window.width);
  SetConsoleCursorPosition(out_, Coord(ToBuffer(window, to)));
}

void Win32Console::Flush() {
  // Printed text and the bell go out with processed output: the console moves the cursor
  // for CR and LF, wraps and scrolls as it is set to, and a BEL rings and moves nothing.
  if (bell_) printed_ += L'\a';
  bell_ = false;
  if (printed_.empty()) return;
  if (Present()) {
    SetConsoleMode(out_, out_mode_ | ENABLE_PROCESSED_OUTPUT);
    DWORD written = 0;
    WriteConsoleW(out_, printed_.data(), static_cast<DWORD>(printed_.size()), &written, nullptr);
    SetConsoleMode(out_, out_mode_);
  }
  printed_.clear();
}

void Win32Console::HandOver() {
  Flush();
  if (!Present()) return;
  SetConsoleMode(out_, out_mode_);
  if (have_cursor_) SetConsoleCursorInfo(out_, &cursor_);
}

void Win32Console::Restore() {
  Flush();
  Close();
  HandOver();
}

void Win32Console::Open() {
  if (in_ == nullptr || reading_) return;
  // Keys one by one as key records: no line input, no echo, and Ctrl+C a key, not an event;
  // a change of the buffer's size comes as a record too.
  constexpr DWORD kCooked = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                            ENABLE_VIRTUAL_TERMINAL_INPUT;
  SetConsoleMode(in_, (in_mode_ & ~kCooked) | ENABLE_WINDOW_INPUT);
  reading_ = true;
  SetReadingKeys(true);
}

void Win32Console::Close() {
  if (!reading_) return;
  SetReadingKeys(false);
  SetConsoleMode(in_, in_mode_);
  reading_ = false;
}

// One record off the input: the key it stands for, or nothing for a record that is no key.
std::optional<Key> Win32Console::TakeRecord() {
  INPUT_RECORD record{};
  DWORD read = 0;
  if (!ReadConsoleInputW(in_, &record, 1, &read)) return Key{KeyCode::kBreak, 0};
  if (read == 1 && record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    return Key{KeyCode::kScreenChanged, 0};
  }
  if (read == 0 || record.EventType != KEY_EVENT) return std::nullopt;
  const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
  const std::optional<Key> key =
      DecodeKeyRecord(KeyRecord{k.bKeyDown != 0, k.wVirtualKeyCode,
                                static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState});
  if (key && k.bKeyDown && k.wRepeatCount > 1) {
    repeated_ = *key;
    repeats_left_ = k.wRepeatCount - 1;
  }
  return key;
}

Key Win32Console::ReadKey() {
  Flush();
  for (;;) {
    if (repeats_left_ > 0) {
      --repeats_left_;
      return repeated_;
    }
    // No console to read from: nothing more can be typed, so the line is broken off.
    if (in_ == nullptr) return Key{KeyCode::kBreak, 0};
    // Keys typed before a break event come first, as they would before Ctrl+C as a key.
    DWORD waiting = 0;
    if (GetNumberOfConsoleInputEvents(in_, &waiting) && waiting > 0) {
      if (const std::optional<Key> key = TakeRecord()) return *key;
      continue;
    }
    if (TakeBreak()) return Key{KeyCode::kBreak, 0};
    const HANDLE waits[] = {BreakSignal(), in_};
    const DWORD ready = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (ready != WAIT_OBJECT_0 && ready != WAIT_OBJECT_0 + 1) return Key{KeyCode::kBreak, 0};
  }
}

// A key record is one whole key. A console has no job control, so no key wait goes on
// after a stop: a window change is read past.
Key Win32Console::ReadWholeKey() {
  Key key = ReadKey();
  while (key.code == KeyCode::kScreenChanged) key = ReadKey();
  return key;
}

std::optional<Key> Win32Console::PollKey() {
  if (repeats_left_ > 0) {
    --repeats_left_;
    return repeated_;
  }
  DWORD waiting = 0;
  while (in_ != nullptr && GetNumberOfConsoleInputEvents(in_, &waiting) && waiting > 0) {
    if (const std::optional<Key> key = TakeRecord()) return key;
  }
  if (TakeBreak()) return Key{KeyCode::kBreak, 0};
  return std::nullopt;
}

void Win32Console::Discard() {
  repeats_left_ = 0;
  (void)TakeBreak();
  if (in_ != nullptr) FlushConsoleInputBuffer(in_);
}

}  // namespace solfara::platform
