// Counts the bytes the program writes to the terminal while a 60-character
// line is typed and edited, one key at a time, against what redrawing the
// whole line after every key would write.
#include <cstdio>
#include <string>
#include <vector>

#include "pty_terminal.h"

using solfara::e2e::PtyTerminal;
using solfara::e2e::RunOptions;
using solfara::e2e::TempDir;

namespace {

constexpr std::size_t kPromptLength = 31;

// Cursor to the line's start, the whole line, erase to the end, cursor to the edit position.
std::size_t WholeLineRedraw(const std::string& line) {
  return 6 + line.size() + 3 + 6;
}

}  // namespace

int main() {
  TempDir dir;
  PtyTerminal term(24, 100);
  RunOptions options = Options(dir, {"-C"});
  term.Start(options);
  if (!term.WaitForText("(AND PATH?) ?")) return 1;

  std::vector<std::string> keys;
  for (int i = 0; i < 60; ++i) keys.emplace_back(1, static_cast<char>('a' + i % 26));
  for (const char* k :
       {"\x1b[H", "\x1b[1;5C", "\x1b[1;5C", "\x1b[3~", "\x1b[3~", "\x1b[3~", "\x1b[2~",
        "X",      "Y",         "Z",         "\x1b[F",  "\x7f",    "\x7f",    "\x7f",
        "\x7f",   "\x1b[D",    "\x1b[D",    "\x1b[D",  "\x1b[D",  "Q",       "\x05"}) {
    keys.emplace_back(k);
  }
  std::size_t written = 0;
  std::size_t baseline = 0;
  for (const std::string& key : keys) {
    const std::size_t before = term.Output().size();
    const std::string row_before = term.Row(1);
    const int column_before = term.CursorColumn();
    term.Type(key);
    // Wait until the row or the cursor has changed, or a moment has passed.
    term.WaitFor([&] { return term.Row(1) != row_before || term.CursorColumn() != column_before; },
                 std::chrono::milliseconds(300));
    written += term.Output().size() - before;
    const std::string row = term.Row(1);
    baseline += WholeLineRedraw(row.size() > kPromptLength ? row.substr(kPromptLength) : "");
  }
  term.Signal(15);
  term.WaitExit();
  std::printf("keys %zu, bytes written %zu, whole-line redraw %zu, ratio %.3f\n", keys.size(),
              written, baseline, static_cast<double>(written) / static_cast<double>(baseline));
  return 0;
}
