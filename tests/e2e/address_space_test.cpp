// The program in every address space from the start-up floor to 16 MB, in 8 KB steps, with a
// small environment and with 100,000 strings: it plays, configures, lists its options or
// reports "Out of memory", or the system's loader refuses to start it (status 127, its own
// message), and never ends by a signal. Below the floors named here the kernel or the loader
// may end the start by SIGSEGV before any of the program's code runs; the README names them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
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

// One run in an address space of the limit, in the folder, with standard input from the file
// and standard output to the other; its wait status.
int RunLimited(const Exec& exec, const std::string& folder, const std::string& input,
               const std::string& output, long limit) {
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0 || null < 0) throw std::runtime_error("cannot open the run's files");
  const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  // vfork: the test's own large memory is not copied for each run.
  const pid_t child = ::vfork();
  if (child == 0) {
    if (::setsid() < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(null, 2) < 0 || ::setrlimit(RLIMIT_AS, &space) != 0) {
      ::_exit(126);
    }
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(null);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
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
  const auto& [mode, huge, upper] = GetParam();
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
  const long first = upper ? kHalf : huge ? kFloorWithHugeEnvironment : kFloor;
  const long last = upper ? kTop : kHalf - kStep;
  for (long limit = first; limit <= last; limit += kStep) {
    SCOPED_TRACE(std::to_string(limit / kKilobyte) + " KB");
    dir.Write("SOLFARA.CFG", ConfigBytes("p", {"A.VOC"}));
    std::remove(dir.File("recorder.log").c_str());
    const int status = RunLimited(exec, dir.path(), dir.File("input"), dir.File("out"), limit);
    const std::string out = dir.Read("out");
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 127 && out.empty()) {
      ++refused;  // the loader found no room for the C library
      continue;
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
  }
  // Every size ends one of the three ways; from 8 MB on, runs are whole.
  if (upper) {
    EXPECT_GT(whole, 0);
  }
  std::cout << "refused by the loader " << refused << ", out of memory " << reports << ", whole "
            << whole << "\n";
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
