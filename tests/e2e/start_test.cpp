// The interpreter's start: a start that fails is reported whether the child shares the
// program's memory (the system's own start) or is a copy of it (valgrind and qemu-user make
// one of the same call), each call of the start failing for real, and no handle of the
// start's own reaching the player.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "failure_of.h"
#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;
using testing::FailureMessageOf;

// qemu-user for the architecture the tests were built for; none for one not named here.
constexpr const char* kQemu =
#if defined(__x86_64__)
    "qemu-x86_64-static";
#elif defined(__aarch64__)
    "qemu-aarch64-static";
#elif defined(__arm__)
    "qemu-arm-static";
#elif defined(__i386__)
    "qemu-i386-static";
#else
    "";
#endif

struct Host {
  const char* name;
  std::vector<std::string> wrapper;  // what the program runs under
};

// Where every program of the tests runs under the emulator already (a cross build), that is
// the Qemu host, and the Native one is it too.
const Host kHosts[] = {
    {"Native", {}},  // the child shares the program's memory until its exec
    {"Valgrind", {"valgrind", "--trace-children=no", "-q"}},  // the child is a copy
    {"Qemu", Emulated() ? std::vector<std::string>{} : std::vector<std::string>{kQemu}},  // a copy
};

void PrintTo(const Host& host, std::ostream* out) {
  *out << host.name;
}

class StartOn : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    const std::vector<std::string>& wrapper = GetParam().wrapper;
    if (!wrapper.empty() && wrapper.front().empty()) {
      GTEST_SKIP() << "no qemu-user is named for this architecture";
    }
    if (kSanitized && !wrapper.empty()) {
      // valgrind refuses a runtime that is not the first library; under qemu-user it has not
      // started after a minute.
      GTEST_SKIP() << "a sanitizer's runtime does not start under valgrind or qemu-user";
    }
  }

  RunOptions Under(const TempDir& dir, std::vector<std::string> args) const {
    RunOptions options = Options(dir, std::move(args));
    options.wrapper = GetParam().wrapper;
    return options;
  }
};

TEST_P(StartOn, AnInterpreterThatCannotStartIsIllegalFunctionCallAndOneThatStartsIsNoFailure) {
  TempDir dir;
  ::mkdir(dir.File("folder").c_str(), 0755);
  dir.Write("unmarked", "#!/bin/sh\ntrue\n");               // not executable
  dir.Write("unknown", "no line naming an interpreter\n");  // no format the system runs
  ::chmod(dir.File("unknown").c_str(), 0755);
  dir.WriteScript("record.sh", "printf '[%s]' \"$@\" >> \"" + dir.File("log") + "\"\n");
  struct Case {
    std::string interpreter;
    const char* option;
    std::vector<std::string> entries;
    std::string report;  // the failure's message, or "" for none
    std::string log;     // what the interpreter was given
  };
  const Case kCases[] = {
      {"/nonexistent", "-R", {"A"}, "Illegal function call", ""},           // ENOENT
      {"/nonexistent", "-L", {"A", "B"}, "Illegal function call", ""},      // the first start
      {dir.File("folder"), "-R", {"A"}, "Illegal function call", ""},       // EACCES: a folder
      {dir.File("unmarked"), "-R", {"A"}, "Illegal function call", ""},     // EACCES: no x bit
      {dir.File("unknown"), "-R", {"A"}, "Illegal function call", ""},      // ENOEXEC
      {dir.File("record.sh"), "-R", {"A"}, "", "[-c][p A]"},                // started
      {dir.File("record.sh"), "-L", {"A", "B"}, "", "[-c][p A][-c][p B]"},  // every one started
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.interpreter + " " + c.option);
    dir.Write("SOLFARA.CFG", ConfigBytes("p", c.entries));
    dir.Write("log", "");
    RunOptions options = Under(dir, {c.option});
    options.environment = {"COMSPEC=" + c.interpreter};
    const Captured run = RunWithoutTerminal(options);
    EXPECT_TRUE(ExitedWithZero(run.status)) << "status " << run.status;
    EXPECT_EQ(FailureMessageOf(run.out), c.report) << run.out;
    EXPECT_EQ(dir.Read("log"), c.log);
  }
}

// The pipes in a listing of a process's handles by ls -l, one a line ("N -> pipe:[INODE]"),
// each pipe once whichever of its ends are held, leaving out those this process holds: those
// it was given, and those it made.
std::vector<std::string> PipesNotOurs(const std::string& listing) {
  std::set<std::string> ours;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    ours.insert(std::filesystem::read_symlink(entry.path(), error).string());
  }
  std::vector<std::string> pipes;
  static const std::regex kPipe(R"(pipe:\[[0-9]+\])");
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch pipe;
    if (std::regex_search(line, pipe, kPipe) && !ours.contains(pipe.str()) &&
        std::find(pipes.begin(), pipes.end(), pipe.str()) == pipes.end()) {
      pipes.push_back(pipe.str());
    }
  }
  return pipes;
}

TEST_P(StartOn, NoHandleOfTheStartReachesThePlayerNorOutlivesItsStart) {
  TempDir dir;
  // Each start lists the interpreter's handles and the program's while the interpreter runs.
  dir.WriteScript("list.sh",
                  "case \"$2\" in *A) n=1 ;; *) n=2 ;; esac\n"
                  "ls -l /proc/$$/fd > interpreter$n\n"
                  "ls -l /proc/$PPID/fd > program$n\n");
  dir.Write("SOLFARA.CFG", ConfigBytes("p", {"A", "B"}));
  RunOptions options = Under(dir, {"-L"});
  options.environment = {"COMSPEC=" + dir.File("list.sh")};
  options.stdout_file = dir.File("out");  // no pipe of this process's that it closes meanwhile
  EXPECT_TRUE(ExitedWithZero(RunWithoutTerminal(options).status));

  std::vector<std::size_t> program_pipes;
  for (const char* n : {"1", "2"}) {
    SCOPED_TRACE(std::string("entry ") + n);
    const std::string interpreter = dir.Read(std::string("interpreter") + n);
    const std::string program = dir.Read(std::string("program") + n);
    ASSERT_NE(interpreter.find(" 2 -> /dev/null"), std::string::npos) << interpreter;
    EXPECT_EQ(PipesNotOurs(interpreter), std::vector<std::string>{}) << interpreter;
    program_pipes.push_back(PipesNotOurs(program).size());
    // While its interpreter runs, the program holds the start's pipe only: its read end, and
    // for a moment after the start its write end too, which the program closes once the
    // interpreter has its own (the interpreter may look before then). Valgrind keeps a pipe of
    // its own in the same process.
    if (GetParam().wrapper.empty()) {
      EXPECT_EQ(program_pipes.back(), 1U) << program;
    } else {
      EXPECT_GE(program_pipes.back(), 1U) << program;
    }
  }
  // The first start's pipe is gone by the second.
  EXPECT_EQ(program_pipes[0], program_pipes[1]);
}

INSTANTIATE_TEST_SUITE_P(Hosts, StartOn, ::testing::ValuesIn(kHosts),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return std::string(info.param.name);
                         });

struct Fault {
  const char* call;
  const char* error;
  const char* on;      // what the call names in strace's log, to find it among the calls
  bool starts;         // the interpreter can start
  const char* report;  // the failure's message, or "" for none
};

void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.call << " " << fault.error << (fault.starts ? "" : " with no interpreter");
}

class StartFaults : public ::testing::TestWithParam<Fault> {};

// Each call of the start fails for real, injected by strace at the program's own call; the
// start's child is not traced.
TEST_P(StartFaults, AreReportedAsTheirErrorSaysOrMadeAgain) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  const Fault fault = GetParam();
  TempDir dir;
  dir.WriteScript("record.sh", "printf '[%s]' \"$@\" >> \"" + dir.File("log") + "\"\n");
  dir.Write("SOLFARA.CFG", ConfigBytes("p", {"A"}));
  const auto run = [&](const std::string& inject) {
    dir.Write("log", "");
    RunOptions options = Options(dir, {"-R"});
    options.environment = {"COMSPEC=" + (fault.starts ? dir.File("record.sh") : "/nonexistent")};
    options.wrapper = Strace(dir.File("trace"), fault.call, inject);
    return RunWithoutTerminal(options);
  };
  (void)run("");
  const std::vector<int> calls = OwnCalls(dir.Read("trace"), fault.call, {fault.on});
  ASSERT_EQ(calls.size(), 1U) << dir.Read("trace");

  const std::string inject = "inject=" + std::string(fault.call) + ":error=" + fault.error +
                             ":when=" + std::to_string(calls[0]);
  const Captured faulty = run(inject);
  const std::string trace = dir.Read("trace");
  ASSERT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
  EXPECT_TRUE(ExitedWithZero(faulty.status));
  EXPECT_EQ(FailureMessageOf(faulty.out), fault.report) << faulty.out;
  const bool played = std::string(fault.report).empty() && fault.starts;
  EXPECT_EQ(dir.Read("log"), played ? "[-c][p A]" : "");
  // An interruption is no failure: the call is made again.
  if (std::string(fault.error) == "EINTR") {
    EXPECT_EQ(OwnCalls(trace, fault.call, {fault.on}).size(), 2U) << trace;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, StartFaults,
    ::testing::Values(
        // The pipe that brings the start's error back cannot be made: the start fails.
        Fault{"pipe2", "EMFILE", "O_CLOEXEC", true, "Illegal function call"},
        Fault{"pipe2", "ENFILE", "O_CLOEXEC", true, "Illegal function call"},
        // No process for the interpreter.
        Fault{"clone", "EAGAIN", "CLONE_VFORK", true, "Out of memory"},
        Fault{"clone", "ENOMEM", "CLONE_VFORK", true, "Out of memory"},
        // Interruptions of the wait and of the read of the start's error.
        Fault{"wait4", "EINTR", "", true, ""},
        Fault{"wait4", "EINTR", "", false, "Illegal function call"},
        Fault{"read", "EINTR", "pipe:", true, ""},
        Fault{"read", "EINTR", "pipe:", false, "Illegal function call"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
      return std::string(info.param.call) + "_" + info.param.error +
             (info.param.starts ? "" : "_NoInterpreter");
    });

}  // namespace
}  // namespace solfara::e2e
