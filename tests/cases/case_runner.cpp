// The program's behaviour as data: each folder under tests/cases is one case, run on each
// host it applies to, the in-memory test machine and the Linux program through pipes and
// files. A case folder holds plain files:
//   args            the words after the program's name, one a line (none when missing)
//   input           the bytes of redirected standard input (none when missing)
//   cfg-before      SOLFARA.CFG before the run (no file when missing)
//   stdout          the bytes of standard output
//   cfg-after       SOLFARA.CFG after the run (no file when missing)
//   commands        the commands the interpreter was given, one a line, each cut at a NUL as
//                   a real host hands it on (none when missing)
//   skip            lines "HOST: why", for the hosts where the case does not apply
// A failing case names itself, its host and each file that differs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
  std::optional<std::string> cfg_before;
  std::string stdout_bytes;
  std::optional<std::string> cfg_after;
  std::vector<std::string> commands;
  std::map<std::string, std::string> skipped;  // host, why
};

Case ReadCase(const fs::path& folder) {
  Case c;
  c.name = folder.filename().string();
  c.args = Lines(ReadFile(folder / "args"));
  c.input = ReadFile(folder / "input").value_or("");
  c.cfg_before = ReadFile(folder / "cfg-before");
  c.stdout_bytes = ReadFile(folder / "stdout").value_or("");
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
  std::optional<std::string> cfg_after;
  std::vector<std::string> commands;
};

std::string CutAtNul(const std::string& command) {
  return command.substr(0, command.find('\0'));
}

Outcome OnTheMachine(const Case& c) {
  TestMachine m;
  m.RedirectInput(c.input);
  m.RedirectOutput();
  if (c.cfg_before) m.files.files[TestMachine::kConfigPath].bytes = *c.cfg_before;
  std::string tail;
  for (std::size_t i = 0; i < c.args.size(); ++i) tail += (i > 0 ? " " : "") + c.args[i];
  EXPECT_EQ(m.Run(tail), 0);
  Outcome o;
  o.stdout_bytes = m.handles.output;
  const auto file = m.files.files.find(TestMachine::kConfigPath);
  if (file != m.files.files.end()) o.cfg_after = file->second.bytes;
  for (const auto& run : m.processes.runs) o.commands.push_back(CutAtNul(run.command));
  return o;
}

Outcome OnLinux(const Case& c) {
  e2e::TempDir dir;
  if (c.cfg_before) dir.Write("SOLFARA.CFG", *c.cfg_before);
  // The interpreter records the command it is given, one a line.
  e2e::TempDir tools;
  tools.WriteScript("rec", "printf '%s\\n' \"$2\" >>'" + tools.File("commands") + "'\n");
  e2e::RunOptions options = e2e::Options(dir, c.args);
  options.environment = {"COMSPEC=" + tools.File("rec")};
  const e2e::Captured run = e2e::RunWithoutTerminal(options, c.input);
  EXPECT_TRUE(e2e::ExitedWithZero(run.status));
  Outcome o;
  o.stdout_bytes = run.out;
  if (dir.Exists("SOLFARA.CFG")) o.cfg_after = dir.Read("SOLFARA.CFG");
  o.commands = Lines(ReadFile(tools.File("commands")));
  return o;
}

void Check(const Case& c, const std::string& host, const Outcome& o) {
  const std::string where = "case " + c.name + " on " + host + ": ";
  EXPECT_EQ(o.stdout_bytes, c.stdout_bytes) << where << "stdout differs";
  EXPECT_EQ(o.cfg_after, c.cfg_after) << where << "cfg-after differs";
  EXPECT_EQ(o.commands, c.commands) << where << "commands differ";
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
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(SOLFARA_CASES)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    const solfara::testing::Case c = solfara::testing::ReadCase(folder);
    // A test filter reads '-' as "leave out": a name of letters, digits and '_' only.
    if (c.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      std::fprintf(stderr, "case_tests: the case name %s is not of a-z, 0-9 and _\n",
                   c.name.c_str());
      return 1;
    }
    for (const char* host : {"machine", "linux"}) {
      ::testing::RegisterTest(
          host, c.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
          [c, host]() -> ::testing::Test* { return new solfara::testing::CaseTest(c, host); });
    }
  }
  return RUN_ALL_TESTS();
}
