// Counts what list play with 20 entries asks of the terminal: cursor position
// questions in what it writes, and terminal mode changes (tcsetattr) in its
// system calls. A player that prints nothing leaves nothing to ask.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_terminal.h"

using solfara::e2e::PtyTerminal;
using solfara::e2e::RunOptions;
using solfara::e2e::TempDir;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

int main() {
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
  const std::string calls = dir.Read("calls");
  std::printf("list play, 20 entries: cursor questions %zu, terminal mode changes %zu\n",
              Count(term.Output(), "\x1b[6n"), Count(calls, "TCSETS"));
  return 0;
}
