// The program's behaviour as data: each folder under tests/cases is one case, run on each
// host it applies to: the in-memory test machine, and the Linux program through pipes and
// files or, when keys are typed, on a pseudo-terminal in a terminal emulator. (The Windows
// build's tests run the same folders under wine.) A case folder holds plain files:
//   args            the words after the program's name, one a line (none when missing)
//   input           the bytes of redirected standard input (none when missing)
//   keys            keys typed at a terminal, as case_keys.h spells them; then standard input
//                   and output are the terminal, and there is no input or stdout file
//   size            the terminal's size as COLUMNSxROWS (80x25 when missing)
//   cfg-before      SOLFARA.CFG before the run (no file when missing)
//   interpreter     which interpreter COMSPEC names: a recording one when missing, "missing"
//                   for a file that is not there, "trailing-blank" for the recording one's
//                   name with a blank after it
//   stdout          the bytes of standard output
//   screen          the terminal at the end: each row in UTF-8 less its trailing blanks, one
//                   a line, the blank rows at the bottom left out
//   cursor          where the cursor stands at the end: "ROW COLUMN", from 1 (not checked when
//                   missing)
//   cfg-after       SOLFARA.CFG after the run (no file when missing)
//   commands        the commands the interpreter was given, one a line, each cut at a NUL as
//                   a real host hands it on (none when missing)
//   skip            lines "HOST: why", for the hosts where the case does not apply
// A failing case names itself, its host and each file that differs.
// To write a new case: make its folder with what goes in, run `case_tests --record=NAME` to
// write what comes out on the test machine, read each file it wrote, and keep them only when
// they are right. The other hosts are then held to the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_keys.h"
#include "platform/cp437.h"
#include "pty_terminal.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::optional<std::string>& text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::optional<std::vector<CaseKey>> keys;
  int columns = 80;
  int rows = 25;
  std::optional<std::string> cfg_before;
  std::string interpreter;
  std::string stdout_bytes;
  std::string screen;
  std::optional<std::string> cursor;
  std::optional<std::string> cfg_after;
  std::vector<std::string> commands;
  std::map<std::string, std::string> skipped;  // host, why
};

bool HasFile(const fs::path& folder, const char* name) {
  return fs::exists(folder / name);
}

Case ReadCase(const fs::path& folder) {
  Case c;
  c.name = folder.filename().string();
  c.args = Lines(ReadFile(folder / "args"));
  c.input = ReadFile(folder / "input").value_or("");
  if (const auto keys = ReadFile(folder / "keys")) {
    if (HasFile(folder, "input") || HasFile(folder, "stdout")) {
      throw std::invalid_argument("keys are typed at a terminal: no input or stdout file");
    }
    c.keys = ParseKeys(*keys);
  }
  if (const auto size = ReadFile(folder / "size")) {
    if (std::sscanf(size->c_str(), "%dx%d", &c.columns, &c.rows) != 2) {
      throw std::invalid_argument("size is not COLUMNSxROWS");
    }
  }
  c.cfg_before = ReadFile(folder / "cfg-before");
  const std::vector<std::string> interpreter = Lines(ReadFile(folder / "interpreter"));
  c.interpreter = interpreter.empty() ? "recorder" : interpreter[0];
  if (c.interpreter != "recorder" && c.interpreter != "missing" &&
      c.interpreter != "trailing-blank") {
    throw std::invalid_argument("no interpreter named " + c.interpreter);
  }
  c.stdout_bytes = ReadFile(folder / "stdout").value_or("");
  c.screen = ReadFile(folder / "screen").value_or("");
  c.cursor = ReadFile(folder / "cursor");
  if (c.cursor && !c.cursor->empty() && c.cursor->back() == '\n') c.cursor->pop_back();
  c.cfg_after = ReadFile(folder / "cfg-after");
  c.commands = Lines(ReadFile(folder / "commands"));
  for (const std::string& line : Lines(ReadFile(folder / "skip"))) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) c.skipped[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return c;
}

// What a run on a host gave.
struct Outcome {
  std::string stdout_bytes;
  std::string screen;
  std::string cursor;
  std::optional<std::string> cfg_after;
  std::vector<std::string> commands;
};

std::string CutAtNul(const std::string& command) {
  return command.substr(0, command.find('\0'));
}

// Rows one a line, the blank ones at the bottom left out.
std::string ScreenText(const std::vector<std::string>& rows) {
  std::size_t used = rows.size();
  while (used > 0 && rows[used - 1].empty()) --used;
  std::string text;
  for (std::size_t i = 0; i < used; ++i) text += rows[i] + "\n";
  return text;
}

std::string CursorText(int row, int column) {
  return std::to_string(row) + " " + std::to_string(column);
}

Outcome OnTheMachine(const Case& c) {
  TestMachine m(c.columns, c.rows);
  if (c.keys) {
    for (const CaseKey& key : *c.keys) m.keyboard.Type({MachineKey(key)});
  } else {
    m.RedirectInput(c.input);
    m.RedirectOutput();
  }
  if (c.cfg_before) m.files.files[TestMachine::kConfigPath].bytes = *c.cfg_before;
  if (c.interpreter != "recorder") m.processes.result = platform::StartError::kOther;
  std::string tail;
  for (std::size_t i = 0; i < c.args.size(); ++i) tail += (i > 0 ? " " : "") + c.args[i];
  EXPECT_EQ(m.Run(tail), 0);
  Outcome o;
  o.stdout_bytes = m.handles.output;
  if (c.keys) {
    std::vector<std::string> rows;
    for (int row = 1; row <= c.rows; ++row) {
      std::string text;
      for (const char byte : m.screen.Text(row)) {
        text += byte == ' ' ? std::string(" ")
                            : std::string(platform::Cp437Glyph(static_cast<unsigned char>(byte)));
      }
      rows.push_back(text);
    }
    o.screen = ScreenText(rows);
    o.cursor = CursorText(m.screen.cursor.row, m.screen.cursor.column);
  }
  const auto file = m.files.files.find(TestMachine::kConfigPath);
  if (file != m.files.files.end()) o.cfg_after = file->second.bytes;
  for (const auto& run : m.processes.runs) o.commands.push_back(CutAtNul(run.command));
  return o;
}

// Types the keys one by one, each read by the program before the next: the keys as a user
// types them, none taken together with the one before.
void TypeAtTheTerminal(e2e::PtyTerminal& term, const std::vector<CaseKey>& keys) {
  const auto taken = [&] {
    return !term.FindProgram() || (term.UnreadInput() == 0 && term.WaitsForKey());
  };
  ASSERT_TRUE(term.WaitForKeyRead(std::chrono::seconds(30)))
      << "the program never waited for a key";
  for (const CaseKey& key : keys) {
    ASSERT_TRUE(term.FindProgram()) << "the program ended before every key was typed";
    term.Type(XtermBytes(key));
    ASSERT_TRUE(term.WaitFor(taken, std::chrono::seconds(30))) << "a key was never taken";
  }
}

Outcome OnLinux(const Case& c) {
  e2e::TempDir dir;
  if (c.cfg_before) dir.Write("SOLFARA.CFG", *c.cfg_before);
  // The interpreter records the command it is given, one a line.
  e2e::TempDir tools;
  tools.WriteScript("rec", "printf '%s\\n' \"$2\" >>'" + tools.File("commands") + "'\n");
  e2e::RunOptions options = e2e::Options(dir, c.args);
  const std::string comspec = c.interpreter == "missing"          ? tools.File("none")
                              : c.interpreter == "trailing-blank" ? tools.File("rec") + " "
                                                                  : tools.File("rec");
  options.environment = {"COMSPEC=" + comspec};
  Outcome o;
  if (c.keys) {
    e2e::PtyTerminal term(c.rows, c.columns);
    term.Start(options);
    TypeAtTheTerminal(term, *c.keys);
    const std::optional<int> status = term.WaitExit(std::chrono::seconds(30));
    EXPECT_TRUE(status && e2e::ExitedWithZero(*status)) << "the program did not end well";
    std::vector<std::string> rows;
    for (int row = 1; row <= c.rows; ++row) rows.push_back(term.Row(row));
    o.screen = ScreenText(rows);
    o.cursor = CursorText(term.CursorRow(), term.CursorColumn());
  } else {
    const e2e::Captured run = e2e::RunWithoutTerminal(options, c.input);
    EXPECT_TRUE(e2e::ExitedWithZero(run.status));
    o.stdout_bytes = run.out;
  }
  if (dir.Exists("SOLFARA.CFG")) o.cfg_after = dir.Read("SOLFARA.CFG");
  o.commands = Lines(ReadFile(tools.File("commands")));
  return o;
}

void Check(const Case& c, const std::string& host, const Outcome& o) {
  const std::string where = "case " + c.name + " on " + host + ": ";
  EXPECT_EQ(o.stdout_bytes, c.stdout_bytes) << where << "stdout differs";
  EXPECT_EQ(o.screen, c.screen) << where << "screen differs";
  if (c.cursor) {
    EXPECT_EQ(o.cursor, *c.cursor) << where << "cursor differs";
  }
  EXPECT_EQ(o.cfg_after, c.cfg_after) << where << "cfg-after differs";
  EXPECT_EQ(o.commands, c.commands) << where << "commands differ";
}

void WriteOrRemove(const fs::path& path, const std::optional<std::string>& bytes) {
  if (!bytes) {
    fs::remove(path);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << *bytes;
}

std::optional<std::string> UnlessEmpty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The test machine's outcome written as the case's expected files.
void RecordCase(const fs::path& folder, const Case& c) {
  const Outcome o = OnTheMachine(c);
  WriteOrRemove(folder / "stdout", c.keys ? std::nullopt : UnlessEmpty(o.stdout_bytes));
  WriteOrRemove(folder / "screen", c.keys ? UnlessEmpty(o.screen) : std::nullopt);
  WriteOrRemove(folder / "cursor",
                c.keys ? std::optional<std::string>(o.cursor + "\n") : std::nullopt);
  WriteOrRemove(folder / "cfg-after", o.cfg_after);
  std::string commands;
  for (const std::string& command : o.commands) commands += command + "\n";
  WriteOrRemove(folder / "commands", UnlessEmpty(commands));
}

class CaseTest : public ::testing::Test {
 public:
  CaseTest(Case c, std::string host) : case_(std::move(c)), host_(std::move(host)) {}
  void TestBody() override {
    if (const auto skip = case_.skipped.find(host_); skip != case_.skipped.end()) {
      GTEST_SKIP() << skip->second;
    }
    Check(case_, host_, host_ == "machine" ? OnTheMachine(case_) : OnLinux(case_));
  }

 private:
  Case case_;
  std::string host_;
};

}  // namespace
}  // namespace solfara::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string record = argc == 2 && std::string_view(argv[1]).starts_with("--record=")
                                 ? std::string(argv[1] + 9)
                                 : "";
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(SOLFARA_CASES)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    solfara::testing::Case c;
    try {
      c = solfara::testing::ReadCase(folder);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "case_tests: the case %s: %s\n", folder.filename().c_str(), e.what());
      return 1;
    }
    // A test filter reads '-' as "leave out": a name of letters, digits and '_' only.
    if (c.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      std::fprintf(stderr, "case_tests: the case name %s is not of a-z, 0-9 and _\n",
                   c.name.c_str());
      return 1;
    }
    if (!record.empty()) {
      if (c.name == record) {
        solfara::testing::RecordCase(folder, c);
        return ::testing::Test::HasFailure() ? 1 : 0;
      }
      continue;
    }
    for (const char* host : {"machine", "linux"}) {
      ::testing::RegisterTest(
          host, c.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
          [c, host]() -> ::testing::Test* { return new solfara::testing::CaseTest(c, host); });
    }
  }
  if (!record.empty()) {
    std::fprintf(stderr, "case_tests: no case named %s\n", record.c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
