// The program's behaviour as data: each folder under tests/cases is one case, run on each
// host it applies to: the in-memory test machine, and the Linux program through pipes and
// files or, when keys are typed, on a pseudo-terminal in a terminal emulator. (The Windows
// build's tests run the same folders under wine, by tests/wine/case_test.sh, on the case as
// case_reader lays it out.) What a case folder holds is in case_format.h.
// A failing case names itself, its host and each file that differs.
// To write a new case: make its folder with what goes in, run `case_tests --record=NAME` to
// write what comes out on the test machine (on Linux when the machine is skipped), read each file
// it wrote, and keep them only when they are right. The other hosts are then held to the same
// files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "case_format.h"
#include "case_keys.h"
#include "platform/cp437.h"
#include "pty_terminal.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

namespace fs = std::filesystem;

// What a run on a host gave.
struct Outcome {
  std::string stdout_bytes;
  std::string screen;
  std::string cursor;
  int bells = 0;
  std::optional<std::string> cfg_after;
  std::vector<std::string> commands;
  std::string interpreter_switch;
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
  if (c.interpreter_switch) ADD_FAILURE() << "the test machine's interpreter is given no switch";
  TestMachine m(c.columns, c.rows);
  if (c.keys) {
    for (const CaseKey& key : *c.keys) m.keyboard.Type({MachineKey(key)});
  } else {
    m.RedirectInput(c.input);
    m.RedirectOutput();
  }
  if (c.cfg_before) m.files.files[TestMachine::kConfigPath].bytes = *c.cfg_before;
  if (c.cfg_state == "folder") m.files.files[TestMachine::kConfigPath].directory = true;
  if (c.cfg_state == "read-only") m.files.files[TestMachine::kConfigPath].read_only = true;
  for (const auto& [name, bytes] : c.files) m.files.files["/work/" + name].bytes = bytes;
  // Another program's hold, as sharing modes give it: each open it does not share is refused.
  using platform::AccessMode;
  const platform::FileCondition refused = platform::FileCondition::kBusy;
  const std::map<std::string, std::vector<AccessMode>> kRefusedBy = {
      {"held-unshared", {AccessMode::kReadWrite, AccessMode::kWriteOnly, AccessMode::kReadOnly}},
      {"held-sharing-reading", {AccessMode::kReadWrite, AccessMode::kWriteOnly}},
      {"held-sharing-writing", {AccessMode::kReadWrite, AccessMode::kReadOnly}}};
  if (const auto held = kRefusedBy.find(c.cfg_state); held != kRefusedBy.end()) {
    for (const AccessMode mode : held->second) {
      m.files.Arm(config::FileStep::kOpen, TestMachine::kConfigPath, refused, mode);
    }
  }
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
    o.bells = m.screen.bells;
  }
  const auto file = m.files.files.find(TestMachine::kConfigPath);
  if (file != m.files.files.end() && !file->second.directory) o.cfg_after = file->second.bytes;
  for (const auto& run : m.processes.runs) o.commands.push_back(CutAtNul(run.command));
  return o;
}

// Types the keys one by one, each read by the program before the next: the keys as a user
// types them, none taken together with the one before. A key is read when the program has
// read its bytes and waits again (or has ended). The program's process is found once, when it
// first waits, and asked about directly after each key.
void TypeAtTheTerminal(e2e::PtyTerminal& term, const std::vector<CaseKey>& keys) {
  if (keys.empty()) return;
  ASSERT_TRUE(term.WaitForKeyRead(std::chrono::seconds(30)))
      << "the program never waited for a key";
  const std::optional<pid_t> program = term.FindProgram();
  ASSERT_TRUE(program) << "the program ended before every key was typed";
  const auto ended = [&] {
    const char state = e2e::ProcessState(*program);
    return state == '\0' || state == 'Z';
  };
  for (const CaseKey& key : keys) {
    ASSERT_FALSE(ended()) << "the program ended before every key was typed";
    const std::string bytes = XtermBytes(key);
    const long long before = e2e::BytesReadBy(*program);
    term.Type(bytes);
    const auto taken = [&] {
      if (ended()) return true;
      return e2e::BytesReadBy(*program) >= before + static_cast<long long>(bytes.size()) &&
             term.UnreadInput() == 0 && term.WaitsForKey(*program);
    };
    ASSERT_TRUE(term.WaitFor(taken, std::chrono::seconds(30))) << "a key was never taken";
  }
}

Outcome OnLinux(const Case& c) {
  e2e::TempDir dir;
  if (c.cfg_before) dir.Write("SOLFARA.CFG", *c.cfg_before);
  if (c.cfg_state == "folder") {
    EXPECT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
  }
  for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
  // The interpreter records the command it is given, one a line.
  e2e::TempDir tools;
  tools.WriteScript("rec", "printf '%s\\n' \"$2\" >>'" + tools.File("commands") + "'\n" +
                               "printf '%s\\n' \"$1\" >>'" + tools.File("switch") + "'\n");
  e2e::RunOptions options = e2e::Options(dir, c.args);
  if (c.cfg_state == "read-only") {
    // Root may write any file: the run is another user's, who may write the folders only.
    EXPECT_EQ(::chmod(dir.File("SOLFARA.CFG").c_str(), 0444), 0);
    EXPECT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    EXPECT_EQ(::chmod(tools.path().c_str(), 0777), 0);
    options.unprivileged = true;
  }
  // Linux has no sharing modes: a holder is one more open of the file, which changes nothing.
  const int holder = c.cfg_state.starts_with("held-")
                         ? ::open(dir.File("SOLFARA.CFG").c_str(), O_RDWR | O_CLOEXEC)
                         : -1;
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
    o.bells = term.Bells();
  } else {
    const e2e::Captured run = e2e::RunWithoutTerminal(options, c.input);
    EXPECT_TRUE(e2e::ExitedWithZero(run.status));
    o.stdout_bytes = run.out;
  }
  if (holder >= 0) ::close(holder);
  if (fs::is_regular_file(dir.File("SOLFARA.CFG"))) o.cfg_after = dir.Read("SOLFARA.CFG");
  o.commands = Lines(ReadFile(tools.File("commands")));
  o.interpreter_switch = ReadFile(tools.File("switch")).value_or("");
  return o;
}

void Check(const Case& c, const std::string& host, const Outcome& o) {
  const std::string where = "case " + c.name + " on " + host + ": ";
  EXPECT_EQ(o.stdout_bytes, c.stdout_bytes) << where << "stdout differs";
  EXPECT_EQ(o.screen, c.screen) << where << "screen differs";
  if (c.cursor) {
    EXPECT_EQ(o.cursor, *c.cursor) << where << "cursor differs";
  }
  if (c.bells) {
    EXPECT_EQ(o.bells, *c.bells) << where << "bells differ";
  }
  EXPECT_EQ(o.cfg_after, c.cfg_after) << where << "cfg-after differs";
  EXPECT_EQ(o.commands, c.commands) << where << "commands differ";
  if (c.interpreter_switch) {
    EXPECT_EQ(o.interpreter_switch, *c.interpreter_switch) << where << "switch differs";
  }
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

// The outcome on the test machine, or on Linux where the machine is skipped, written as the
// case's expected files.
void RecordCase(const fs::path& folder, const Case& c) {
  const Outcome o = c.skipped.contains("machine") ? OnLinux(c) : OnTheMachine(c);
  WriteOrRemove(folder / "stdout", c.keys ? std::nullopt : UnlessEmpty(o.stdout_bytes));
  WriteOrRemove(folder / "screen", c.keys ? UnlessEmpty(o.screen) : std::nullopt);
  WriteOrRemove(folder / "cursor",
                c.keys ? std::optional<std::string>(o.cursor + "\n") : std::nullopt);
  WriteOrRemove(folder / "bells",
                c.keys ? std::optional<std::string>(std::to_string(o.bells) + "\n") : std::nullopt);
  WriteOrRemove(folder / "cfg-after", o.cfg_after);
  std::string commands;
  for (const std::string& command : o.commands) commands += command + "\n";
  WriteOrRemove(folder / "commands", UnlessEmpty(commands));
  if (c.interpreter_switch) WriteOrRemove(folder / "switch", o.interpreter_switch);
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

// The rows of the README's table of differences from Linux, by their first cell.
std::vector<std::string> DifferenceRows() {
  std::vector<std::string> rows;
  const std::vector<std::string> lines = Lines(ReadFile(SOLFARA_README));
  auto line = std::find(lines.begin(), lines.end(), "### What differs from Linux");
  if (line == lines.end()) return rows;
  for (++line; line != lines.end() && !line->starts_with("#"); ++line) {
    if (!line->starts_with("| ") || line->starts_with("| |") || line->starts_with("|---")) continue;
    rows.push_back(line->substr(2, line->find(" |", 2) - 2));
  }
  return rows;
}

// Rows whose difference needs two programs at once or a shell around the program, shown by
// the end-to-end tests named here rather than by a pair of cases.
const std::map<std::string, std::string> kRowsShownByCode = {
    {"job control", "Background.*"},
    {"the command line", "CommandTailTest.*, wine_pipes.command_tail"},
    {"the save's lock", "SaveEndToEnd.AFileLockedByAnotherProgram*"},
};

class DifferencePairsTest : public ::testing::Test {
 public:
  explicit DifferencePairsTest(std::vector<Case> cases) : cases_(std::move(cases)) {}
  void TestBody() override {
    const std::vector<std::string> rows = DifferenceRows();
    ASSERT_FALSE(rows.empty()) << "no table of differences in " << SOLFARA_README;
    for (const std::string& row : rows) {
      if (kRowsShownByCode.contains(row)) continue;
      int linux = 0;
      int wine = 0;
      for (const Case& c : cases_) {
        if (c.readme_row != row) continue;
        if (!c.skipped.contains("linux")) ++linux;
        if (!c.skipped.contains("wine")) ++wine;
      }
      EXPECT_GT(linux, 0) << "the README's row \"" << row << "\" has no case run on Linux";
      EXPECT_GT(wine, 0) << "the README's row \"" << row << "\" has no case run under wine";
    }
    for (const Case& c : cases_) {
      if (c.readme_row.empty()) continue;
      EXPECT_NE(std::find(rows.begin(), rows.end(), c.readme_row), rows.end())
          << "case " << c.name << " names a row the README's table does not hold: " << c.readme_row;
    }
    for (const auto& [row, tests] : kRowsShownByCode) {
      EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << "no README row " << row;
    }
  }

 private:
  std::vector<Case> cases_;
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
  std::vector<solfara::testing::Case> all;
  for (const auto& folder : folders) {
    solfara::testing::Case c;
    try {
      c = solfara::testing::ReadCase(folder);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "case_tests: the case %s: %s\n", folder.filename().c_str(), e.what());
      return 1;
    }
    if (!record.empty()) {
      if (c.name == record) {
        solfara::testing::RecordCase(folder, c);
        return ::testing::Test::HasFailure() ? 1 : 0;
      }
      continue;
    }
    all.push_back(c);
    for (const char* host : {"machine", "linux"}) {
      ::testing::RegisterTest(
          host, c.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
          [c, host]() -> ::testing::Test* { return new solfara::testing::CaseTest(c, host); });
    }
  }
  ::testing::RegisterTest(
      "readme", "each_difference_has_its_pair", nullptr, nullptr, __FILE__, __LINE__,
      [all]() -> ::testing::Test* { return new solfara::testing::DifferencePairsTest(all); });
  if (!record.empty()) {
    std::fprintf(stderr, "case_tests: no case named %s\n", record.c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
