// The screen and the keyboard on the Windows console: cells, cursor and key records.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win32_geometry.h"

namespace solfara::platform {

class Win32Console final : public Screen, public Keyboard {
 public:
  Win32Console();
  ~Win32Console() override;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  // Screen
  bool Foreground() const override { return Present(); }
  bool WaitForeground() override { return Present(); }
  int Width() const override;
  int Height() const override;
  int Continues() const override { return 0; }  // a console has no job control
  CellPosition ReadCursor() override;
  void Print(std::string_view bytes) override;
  void PutText(CellPosition at, std::string_view text) override;
  void BlankRow(int row) override;
  void ScrollWindow() override;
  void ScrollScreen() override;
  void MoveCursor(CellPosition to) override;
  void Bell() override { bell_ = true; }
  void Flush() override;
  void HandOver() override;
  void Retake() override {}

  // Keyboard
  void Open() override;
  void Close() override;
  Key ReadKey() override;
  Key ReadWholeKey() override;
  std::optional<Key> PollKey() override;
  void Discard() override;

  /// Gives the console back as it was found: input and output modes, the cursor's shape.
  void Restore();

 private:
  bool Present() const { return out_ != nullptr; }
  bool Info(CONSOLE_SCREEN_BUFFER_INFO& info) const;
  WindowGeometry Geometry() const;
  void Scroll(int last);
  std::optional<Key> TakeRecord();

  HANDLE out_ = nullptr;  // the console's screen buffer, or none
  HANDLE in_ = nullptr;   // the console's input, or none
  bool own_out_ = false;  // opened as CONOUT$ (standard output is redirected)
  bool own_in_ = false;   // opened as CONIN$
  DWORD out_mode_ = 0;    // the modes and the cursor as found
  DWORD in_mode_ = 0;
  CONSOLE_CURSOR_INFO cursor_{};
  bool have_cursor_ = false;
  bool reading_ = false;
  bool bell_ = false;
  std::wstring printed_;  // printed text not yet written
  Key repeated_{};        // a key record's repeat count beyond its first key
  int repeats_left_ = 0;
};

}  // namespace solfara::platform
