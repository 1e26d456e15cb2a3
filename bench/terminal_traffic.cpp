// Counts what the program writes to and asks of the terminal, in one of two runs:
//   redraw  the bytes written while a 60-character line is typed and edited one key at a
//           time, against what redrawing the whole line after every key would write;
//   list    what list play with 20 entries asks: cursor position questions in what it
//           writes, terminal mode changes (tcsetattr) in its system calls. A player that
//           prints nothing leaves nothing to ask.
// or runs the program once on a terminal that answers the cursor question at once or never,
// for a benchmark of what a silent terminal costs:
//   once answering|silent list|unconfigured|failure
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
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

int Redraw() {
  TempDir dir;
  PtyTerminal term(24, 100);
  term.Start(Options(dir, {"-C"}));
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

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

int List() {
  TempDir dir;
  std::vector<std::string> entries;
  for (int k = 1; k <= 20; ++k) entries.push_back("E" + std::to_string(k) + ".VOC");
  dir.Write("SOLFARA.CFG", solfara::testing::ConfigBytes("true", entries));
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"-L"});
  // Only the program's own calls: its players are not followed.
  options.wrapper = {"strace", "-qq", "-o", dir.File("calls"), "-e", "trace=ioctl"};
  term.Start(options);
  if (!term.WaitExit(std::chrono::seconds(60))) return 1;
  std::printf("list play, 20 entries: cursor questions %zu, terminal mode changes %zu\n",
              Count(term.Output(), "\x1b[6n"), Count(dir.Read("calls"), "TCSETS"));
  return 0;
}

// One run of output that only prints: the option list, the not-configured message, or a
// failure report whose key prompt gets its key.
int Once(std::string_view terminal, std::string_view run) {
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"x"});
  options.answer_cursor_reports = terminal == "answering";
  if (run == "unconfigured") {
    dir.Write("SOLFARA.CFG", solfara::testing::ConfigBytes("play", {}));
    options.args = {"-R"};
  } else if (run == "failure") {
    std::filesystem::create_directory(dir.File("SOLFARA.CFG"));
    options.args = {"-R"};
  }
  term.Start(options);
  if (run == "failure") {
    if (!term.WaitForKeyRead()) return 1;
    term.Type("x");
  }
  return term.WaitExit() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view run = argc >= 2 ? argv[1] : "";
  if (run == "redraw" && argc == 2) return Redraw();
  if (run == "list" && argc == 2) return List();
  if (run == "once" && argc == 4) return Once(argv[2], argv[3]);
  std::fprintf(
      stderr,
      "usage: terminal_traffic redraw|list|once answering|silent list|unconfigured|failure\n");
  return 2;
}
