// Any keys typed into the line editor, or any bytes of redirected input: the
// line never passes 255 characters, never holds code 0, the edit position stays
// inside it, and the screen shows exactly the line that is returned.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/sites.h"
#include "console/line_editor.h"
#include "console/line_reader.h"
#include "console/output.h"
#include "console/pc_keys.h"
#include "session/ending.h"
#include "test_machine.h"

namespace {

using solfara::platform::Key;
using solfara::platform::KeyCode;
using solfara::platform::KeyOf;
using namespace solfara;

constexpr platform::Modifiers kCtrl{.ctrl = true};

// Keys as pressed, one for each editing key and for a key that rings or does nothing.
constexpr Key kKeys[] = {
    KeyOf(KeyCode::kEnter),      KeyOf(KeyCode::kBackspace),    KeyOf(KeyCode::kDel),
    KeyOf(KeyCode::kLeft),       KeyOf(KeyCode::kRight),        KeyOf(KeyCode::kHome),
    KeyOf(KeyCode::kEnd),        KeyOf(KeyCode::kLeft, kCtrl),  KeyOf(KeyCode::kRight, kCtrl),
    KeyOf(KeyCode::kEnd, kCtrl), KeyOf(KeyCode::kEsc),          KeyOf(KeyCode::kIns),
    KeyOf(KeyCode::kTab),        KeyOf(KeyCode::kEnter, kCtrl), platform::ControlKey(0x14),
    KeyOf(KeyCode::kF1),         KeyOf(KeyCode::kUp),           KeyOf(KeyCode::kPgUp),
};

// A byte as a key: below 0x20 an editing key, else a character.
Key PressedKey(std::uint8_t b) {
  if (b < 0x20) return kKeys[b % std::size(kKeys)];
  return platform::CharacterKey(b);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The shipped key dispatch on the plain editing state: whatever the keys, the line stays
// within its limits, and a change never touches what lies before its first changed position.
void EditPurely(const std::uint8_t* data, std::size_t size) {
  console::EditState s;
  for (std::size_t i = 0; i < size; ++i) {
    const std::string before = s.line;
    const console::EditResult r = console::ApplyKey(s, console::ConsoleKey(PressedKey(data[i])));
    if (r.changed) {
      Check(r.first_changed <= before.size() && r.first_changed <= s.line.size());
      Check(before.compare(0, r.first_changed, s.line, 0, r.first_changed) == 0);
      Check(r.old_length == before.size());
    } else {
      Check(s.line == before);
    }
    if (r.refused) Check(!r.changed);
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
    for (std::size_t i = 0; i < size; ++i) m.keyboard.Type({PressedKey(data[i])});
  }
  console::Output& output = m.Session().output;
  console::LineReader& reader = m.Session().reader;
  try {
    for (int lines = 0; lines < 64; ++lines) {
      Check(!output.ClearScreen());
      const std::string line = reader.ReadLine("", config::kSiteDialogueEntry);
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
