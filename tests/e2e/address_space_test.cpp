// The program in every address space from the start-up floor to 16 MB, in 8 KB steps, with a
// small environment and with 100,000 strings: it plays, configures, lists its options or
// reports "Out of memory", or the system's loader refuses to start it (status 127, its own
// message), and never ends by a signal. Below the floors named here the kernel or the loader
// may end the start by SIGSEGV before any of the program's code runs; the README names them.
//
// A size that the run's peak stays under is not run again: the kernel refuses a mapping, a
// break or a stack's growth under RLIMIT_AS only when it would take the process's address
// space over the limit, so a run whose every process (the program and the interpreters it
// starts, which inherit the limit) stays under it asks for and gets the same as under any
// larger limit, up to 16 MB: it is the run at 16 MB. Each sweep first runs at 16 MB, traced,
// and reads the largest address space that each of the run's processes had (VmPeak, which the
// kernel raises before it lowers the total); every size from the floor to that peak, with
// room above it for the few kilobytes by which the stack's random placement moves it, is run
// and looked at, and the sizes above it are the run at 16 MB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config_bytes.h"
#include "failure_of.h"
#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;
using testing::FailureMessageOf;

constexpr long kKilobyte = 1024;
constexpr long kTop = 16 * 1024 * kKilobyte;
constexpr long kStep = 8 * kKilobyte;
// The start-up floors, with some room above what was measured. With a small environment no
// start ended by a signal from 1,000 KB up. With 100,000 strings the system's loader finds no
// room for the C library up to about 4,260 KB, and there it now and then ends by SIGSEGV
// itself (in _dl_map_object_from_fd, as address space randomization places the stack),
// before any of the program's code runs; from 4,268 KB up it always started the program.
constexpr long kFloor = 1024 * kKilobyte;
constexpr long kFloorWithHugeEnvironment = 5632 * kKilobyte;
// The room above a run's peak that is still run size by size: the peak of the same run moves
// by a page or two with the stack's random placement (a few kilobytes, measured), far less.
constexpr long kPeakRoom = 64 * kKilobyte;
// The traced runs at 16 MB, whose largest peak is the sweep's.
constexpr int kTopRuns = 3;

struct Mode {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string done;  // what a whole run prints, or "" when it prints nothing
};

void PrintTo(const Mode& mode, std::ostream* os) {
  *os << mode.name;
}

const Mode kModes[] = {
    {"OptionList", {}, "", "-C"},
    {"Dialogue", {"-C"}, "p\rA.VOC\r\r", "([ENTER] ALONE TO END)"},
    {"RandomPlay", {"-R"}, "", ""},
    {"ListPlay", {"-L"}, "", ""},
};

// The arguments and environment of one sweep, made once: a huge environment copied for each
// of some two thousand runs would cost more than the runs.
struct Exec {
  explicit Exec(std::vector<std::string> argv_words, std::vector<std::string> env_words)
      : words(std::move(argv_words)), environment(std::move(env_words)) {
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> words;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// The largest address space that the process had, from its status in /proc, in bytes; read as
// it ends, when it still has its memory.
long PeakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7)) * kKilobyte;
  }
  throw std::runtime_error("no VmPeak in the status of process " + std::to_string(pid));
}

// The processes of a traced run as they stop, each let go on, until every one has ended: the
// largest peak among them, and the first one's wait status. The first is stopped after its
// exec.
long FollowTraced(pid_t first, int& first_status) {
  constexpr long kOptions = PTRACE_O_EXITKILL | PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC |
                            PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE;
  if (::ptrace(PTRACE_SETOPTIONS, first, nullptr, kOptions) != 0 ||
      ::ptrace(PTRACE_CONT, first, nullptr, nullptr) != 0) {
    throw std::runtime_error("cannot trace the run");
  }
  // Those alive; those whose first stop, the SIGSTOP that starts a traced child, is yet to come.
  std::set<pid_t> alive = {first};
  std::set<pid_t> unstarted;
  long peak = 0;
  while (!alive.empty()) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, __WALL);
    if (pid < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("lost the traced run");
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      alive.erase(pid);
      if (pid == first) first_status = status;
      continue;
    }
    if (alive.insert(pid).second) unstarted.insert(pid);  // a child seen before its parent's event
    const int event = status >> 16;
    int signal = 0;
    if (event == PTRACE_EVENT_EXIT) {
      peak = std::max(peak, PeakOf(pid));
    } else if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK ||
               event == PTRACE_EVENT_CLONE) {
      unsigned long child = 0;
      ::ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child);
      if (alive.insert(static_cast<pid_t>(child)).second)
        unstarted.insert(static_cast<pid_t>(child));
    } else if (event == 0 && WSTOPSIG(status) == SIGSTOP && unstarted.erase(pid) == 1) {
      // the child's start
    } else if (event == 0) {
      signal = WSTOPSIG(status);  // a signal on its way to the process, given on
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  return peak;
}

// A run's wait status, and with tracing the largest address space any of its processes had.
struct Outcome {
  int status = 0;
  long peak = 0;
};

// One run in an address space of the limit, in the folder, with standard input from the file
// and standard output to the other; traced, it is followed to the end of its last process.
Outcome RunLimited(const Exec& exec, const std::string& folder, const std::string& input,
                   const std::string& output, long limit, bool traced = false) {
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0 || null < 0) throw std::runtime_error("cannot open the run's files");
  const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  // vfork: the test's own large memory is not copied for each run. A traced child stops after
  // its exec, when the test goes on.
  const pid_t child = ::vfork();
  if (child == 0) {
    if (::setsid() < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(null, 2) < 0 || ::setrlimit(RLIMIT_AS, &space) != 0 ||
        (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)) {
      ::_exit(126);
    }
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(null);
  Outcome outcome;
  if (traced) {
    int stop = 0;
    while (::waitpid(child, &stop, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSTOPPED(stop)) {
      outcome.status = stop;  // it never started
    } else {
      outcome.peak = FollowTraced(child, outcome.status);
    }
    return outcome;
  }
  while (::waitpid(child, &outcome.status, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

// Each sweep in two halves, below 8 MB and from there, run as tests of their own.
constexpr long kHalf = 8 * 1024 * kKilobyte;

class AddressSpace : public ::testing::TestWithParam<std::tuple<Mode, bool, bool>> {};

TEST_P(AddressSpace, FromTheStartUpFloorToSixteenMegabytesNoRunEndsByASignal) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizer's runtime cannot start in an address space of a few megabytes";
  }
  if (Emulated()) {
    GTEST_SKIP() << "under qemu, the emulator itself cannot start in an address space of a few "
                    "megabytes";
  }
  // Named one by one: a lambda below reads the mode, which clang cannot take from a binding.
  const Mode& mode = std::get<0>(GetParam());
  const bool huge = std::get<1>(GetParam());
  const bool upper = std::get<2>(GetParam());
  TempDir dir;
  // The interpreter notes its run in recorder.log beside it.
  std::filesystem::copy_file(SOLFARA_RECORDER, dir.File("recorder"));
  dir.Write("input", mode.input);
  std::vector<std::string> words = {ProgramPath()};
  words.insert(words.end(), mode.args.begin(), mode.args.end());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                          "COMSPEC=" + dir.File("recorder")};
  if (huge) {
    for (int i = 0; i < 100000; ++i) environment.push_back("E" + std::to_string(i) + "=");
  }
  const Exec exec(std::move(words), std::move(environment));
  int reports = 0;
  int whole = 0;
  int refused = 0;
  // One run at the limit, looked at: it ends one of the three ways, never by a signal. Traced
  // when asked for its peak, which it raises the one given to.
  auto run = [&](long limit, long* peak) {
    SCOPED_TRACE(std::to_string(limit / kKilobyte) + " KB");
    dir.Write("SOLFARA.CFG", ConfigBytes("p", {"A.VOC"}));
    std::remove(dir.File("recorder.log").c_str());
    const Outcome outcome =
        RunLimited(exec, dir.path(), dir.File("input"), dir.File("out"), limit, peak != nullptr);
    if (peak != nullptr) *peak = std::max(*peak, outcome.peak);
    const int status = outcome.status;
    const std::string out = dir.Read("out");
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 126) << "the run could not be set up: its files, its limit or "
                                           "its tracing";
    if (WEXITSTATUS(status) == 127 && out.empty()) {
      ++refused;  // the loader found no room for the C library
      return;
    }
    ASSERT_EQ(WEXITSTATUS(status), 0) << out;
    if (FailureMessageOf(out) == "Out of memory" || out == "\r\nOut of memory\r\n") {
      ++reports;
    } else if (mode.done.empty()) {
      // The interpreter was started; in a small enough space it may itself fail to load,
      // which the program does not look at, as it does not at any player's end.
      ASSERT_EQ(out, "");
      whole += dir.Exists("recorder.log") ? 1 : 0;
    } else {
      ASSERT_NE(out.find(mode.done), std::string::npos) << out;
      ++whole;
    }
  };
  // The runs at 16 MB, traced: their peak, and the sizes from there on that are each that run.
  long peak = 0;
  for (int i = 0; i < kTopRuns; ++i) {
    run(kTop, &peak);
    if (HasFatalFailure()) return;
  }
  ASSERT_GT(peak, 0);
  const long first = upper ? kHalf : huge ? kFloorWithHugeEnvironment : kFloor;
  const long last = std::min(upper ? kTop : kHalf - kStep, peak + kPeakRoom);
  int swept = 0;
  for (long limit = first; limit <= last; limit += kStep) {
    run(limit, nullptr);
    if (HasFatalFailure()) return;
    ++swept;
  }
  const long top = upper ? kTop : kHalf - kStep;
  const long beyond = last >= top ? 0 : (top - std::max(first, last + kStep)) / kStep + 1;
  // Every size ends one of the three ways; from 8 MB on, runs are whole.
  if (upper) {
    EXPECT_GT(whole, 0);
  }
  std::cout << "peak at 16 MB " << peak / kKilobyte << " KB; " << swept << " sizes run: refused by "
            << "the loader " << refused << ", out of memory " << reports << ", whole " << whole
            << " (with the " << kTopRuns << " runs at 16 MB); " << beyond
            << " sizes above the peak, each the run at 16 MB\n";
}

INSTANTIATE_TEST_SUITE_P(, AddressSpace,
                         ::testing::Combine(::testing::ValuesIn(kModes), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithAHugeEnvironment" : "") +
                                  (std::get<2>(info.param) ? "From8MB" : "Below8MB");
                         });

}  // namespace
}  // namespace solfara::e2e
