// Any keys typed into the line editor, or any bytes of redirected input: the
// line never passes 255 characters, never holds code 0, the edit position stays
// inside it, and the screen shows exactly the line that is returned.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/ending.h"
#include "console/line_editor.h"
#include "platform/keys.h"
#include "test_machine.h"

namespace {

using solfara::platform::Key;
using solfara::platform::KeyCode;
using namespace solfara;

constexpr KeyCode kKeys[] = {
    KeyCode::kEnter,     KeyCode::kBackspace,   KeyCode::kDelete,        KeyCode::kLeft,
    KeyCode::kRight,     KeyCode::kHome,        KeyCode::kEnd,           KeyCode::kWordLeft,
    KeyCode::kWordRight, KeyCode::kDeleteToEnd, KeyCode::kEraseLine,     KeyCode::kInsert,
    KeyCode::kTab,       KeyCode::kLineFeed,    KeyCode::kToggleKeyLine, KeyCode::kFunction,
    KeyCode::kRefused,   KeyCode::kIgnored,
};

// A byte as a key: below 0x20 an editing key, else a character.
Key KeyOf(std::uint8_t b) {
  if (b < 0x20) return Key{kKeys[b % std::size(kKeys)], 0};
  return Key{KeyCode::kCharacter, b};
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The pure editing state under the same keys.
void EditPurely(const std::uint8_t* data, std::size_t size) {
  console::EditState s;
  for (std::size_t i = 0; i < size; ++i) {
    const Key key = KeyOf(data[i]);
    switch (key.code) {
      case KeyCode::kCharacter: {
        const std::size_t n = 1 + data[i] % 20;  // groups of up to 20, some too long
        (void)console::EnterCharacters(s, std::string(n, static_cast<char>(key.character)));
        break;
      }
      case KeyCode::kBackspace:
        (void)console::Backspace(s);
        break;
      case KeyCode::kDelete:
        (void)console::DeleteAtPosition(s);
        break;
      case KeyCode::kLeft:
        console::MoveLeft(s);
        break;
      case KeyCode::kRight:
        (void)console::MoveRight(s);
        break;
      case KeyCode::kHome:
        console::MoveHome(s);
        break;
      case KeyCode::kEnd:
        console::MoveEnd(s);
        break;
      case KeyCode::kWordLeft:
        console::WordLeft(s);
        break;
      case KeyCode::kWordRight:
        console::WordRight(s);
        break;
      case KeyCode::kDeleteToEnd:
        (void)console::DeleteToEnd(s);
        break;
      case KeyCode::kEraseLine:
        (void)console::EraseLine(s);
        break;
      case KeyCode::kInsert:
        s.insert = !s.insert;
        break;
      case KeyCode::kTab:
        (void)console::Tab(s);
        break;
      default:
        break;
    }
    Check(s.line.size() <= console::MAX_ANSWER_LENGTH);
    Check(s.position <= s.line.size());
    Check(s.line.find('\0') == std::string::npos);
  }
}

// The screen cells from row 1, column 1 on, as many as the line is long.
std::string Shown(const testing::FakeScreen& screen, std::size_t length) {
  std::string cells;
  for (int row = 1; cells.size() < length; ++row) cells += screen.Row(row);
  return cells.substr(0, length);
}

void EditOnTheMachine(const std::uint8_t* data, std::size_t size, bool redirected) {
  testing::TestMachine m(80, 25);
  if (redirected) {
    m.RedirectInput(std::string(reinterpret_cast<const char*>(data), size));
  } else {
    for (std::size_t i = 0; i < size; ++i) m.keyboard.Type({KeyOf(data[i])});
  }
  console::Console console(m.machine);
  console::Ending ending(m.machine, console);
  console.Start();
  try {
    for (int lines = 0; lines < 64; ++lines) {
      console.ClearScreen();
      const std::string line = console.ReadLine("");
      Check(line.size() <= console::MAX_ANSWER_LENGTH);
      Check(line.find('\0') == std::string::npos);
      Check(Shown(m.screen, line.size()) == line);
    }
  } catch (const testing::MachineExit&) {
  } catch (const testing::MachineStarved&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  EditPurely(data + 1, size - 1);
  EditOnTheMachine(data + 1, size - 1, (data[0] & 1) != 0);
  return 0;
}
