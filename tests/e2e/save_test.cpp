// A save is whole: signals arriving at any system call of it, two dialogues
// saving at once, a full disk at the flush, and directories that only a
// relative name reaches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

const std::string kOld = ConfigBytes(
    "oldplayer", {"O1",  "O2",  "O3",  "O4",  "O5",  "O6",  "O7",  "O8",  "O9",  "O10",
                  "O11", "O12", "O13", "O14", "O15", "O16", "O17", "O18", "O19", "O20"});
const std::string kNew = ConfigBytes("newplayer", {"N1", "N2", "N3", "N4", "N5"});
constexpr const char* kNewAnswers = "newplayer\rN1\rN2\rN3\rN4\rN5\r\r";

// A run in a process group of its own whose parent stays in its session, so that a stop
// signal really stops it (in an orphaned group the kernel would drop it), and with no
// terminal. The outer process is the parent of the traced run and reports its end.
class Launched {
 public:
  Launched(const TempDir& dir, const std::vector<std::string>& argv, const std::string& input) {
    dir.Write("input", input);
    const std::string input_path = dir.File("input");
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    outer_ = ::fork();
    if (outer_ == 0) {
      ::setsid();
      const pid_t inner = ::fork();
      if (inner == 0) {
        ::setpgid(0, 0);
        const int in = ::open(input_path.c_str(), O_RDONLY);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.path().c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        _exit(127);
      }
      (void)!::write(fds[1], &inner, sizeof inner);
      int status = 0;
      ::waitpid(inner, &status, 0);
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    ::close(fds[1]);
    (void)!::read(fds[0], &group_, sizeof group_);
    ::close(fds[0]);
  }

  /// Waits for the end; a run that the log shows stopped is killed, as a closed terminal would.
  int Wait(const TempDir& dir) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      int status = 0;
      if (::waitpid(outer_, &status, WNOHANG) == outer_) return WEXITSTATUS(status);
      if (dir.Read("trace").find("--- stopped by") != std::string::npos ||
          std::chrono::steady_clock::now() > end) {
        ::kill(-group_, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  pid_t outer_ = -1;
  pid_t group_ = -1;
};

std::vector<std::string> Traced(const TempDir& dir, const std::string& inject) {
  std::vector<std::string> argv = {
      "strace", "-qq", "-o", dir.File("trace"), "-e", "trace=pwrite64,fsync", "-e", inject};
  for (const std::string& word : Runs({ProgramPath(), "-C"})) argv.push_back(word);
  return argv;
}

TEST(SaveEndToEnd, ASignalAtAnySystemCallOfTheSaveLeavesTheOldOrTheNewFileNeverAMix) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  // The save's system calls: 21 record writes, then the flush.
  std::vector<std::pair<std::string, int>> calls;
  for (int n = 1; n <= 21; ++n) calls.emplace_back("pwrite64", n);
  calls.emplace_back("fsync", 1);
  for (const char* signal_name : {"SIGTERM", "SIGHUP", "SIGTSTP"}) {
    for (std::size_t n = 0; n < calls.size(); ++n) {
      TempDir dir;
      dir.Write("SOLFARA.CFG", kOld);
      const std::string inject = "inject=" + calls[n].first + ":signal=" + signal_name +
                                 ":when=" + std::to_string(calls[n].second);
      Launched run(dir, Traced(dir, inject), kNewAnswers);
      run.Wait(dir);
      const std::string trace = dir.Read("trace");
      ASSERT_NE(trace.find(std::string("--- ") + signal_name), std::string::npos)
          << signal_name << " at call " << n + 1 << ":\n"
          << trace;
      // The save had started, so it finished before the signal acted.
      EXPECT_EQ(dir.Read("SOLFARA.CFG"), kNew) << signal_name << " at call " << n + 1;
    }
  }
}

TEST(SaveEndToEnd, TwoDialoguesSavingAtOnceLeaveTheLaterWholeConfiguration) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", kOld);
  // A writes slowly: without a lock B's whole save would land between A's records. B waits
  // about a second, well within the bound of a lock wait.
  Launched a(dir, Traced(dir, "inject=pwrite64:delay_enter=50000"),
             "playerA\rA1\rA2\rA3\rA4\rA5\r\r");
  const bool started = [&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (dir.Read("SOLFARA.CFG").substr(0, 30) == testing::Record("playerA")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }();
  ASSERT_TRUE(started);
  RunOptions b = Options(dir, {"-C"});
  const Captured saved_b = RunWithoutTerminal(b, "playerB\rB1\rB2\rB3\rB4\rB5\r\r");
  a.Wait(dir);
  EXPECT_TRUE(ExitedWithZero(saved_b.status));
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("playerB", {"B1", "B2", "B3", "B4", "B5"}));
}

// Another program holds a lock on the whole file (lockf) until the object is gone, or 30 s.
class LockedByAnother {
 public:
  explicit LockedByAnother(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    holder_ = ::fork();
    if (holder_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      if (fd < 0 || ::lockf(fd, F_LOCK, 0) != 0) _exit(1);
      (void)!::write(ready[1], "L", 1);
      // Given up after a while, so that a program that waits on it without end shows.
      ::sleep(30);
      _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    locked_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockedByAnother() {
    ::kill(holder_, SIGKILL);
    ::waitpid(holder_, nullptr, 0);
  }
  LockedByAnother(const LockedByAnother&) = delete;
  LockedByAnother& operator=(const LockedByAnother&) = delete;
  bool locked() const { return locked_; }

 private:
  pid_t holder_ = -1;
  bool locked_ = false;
};

TEST(SaveEndToEnd, AFileLockedByAnotherProgramIsALockViolationAfterAFewSecondsButListPlayPlays) {
  struct Case {
    const char* option;
    const char* shown;  // the end of standard output
  };
  const Case kCases[] = {
      // The save waits 3 s for the lock, then writes nothing.
      {"-C", "Permission denied in module SOLFARA  at address "},
      // Random play reads under a shared lock, waited for the same time.
      {"-R", "Permission denied in module SOLFARA  at address "},
      // List play keeps the file open while its players run: it takes no lock.
      {"-L", "A.VOC\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string config = ConfigBytes("echo", {"A.VOC"});
    dir.Write("SOLFARA.CFG", config);
    const auto start = std::chrono::steady_clock::now();
    Captured run;
    {
      const LockedByAnother lock(dir.File("SOLFARA.CFG"));
      ASSERT_TRUE(lock.locked());
      run = RunWithoutTerminal(Options(dir, {c.option}), kNewAnswers);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(ExitedWithZero(run.status)) << c.option;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << c.option << ": " << run.out;
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), config) << c.option;
    EXPECT_LT(took, std::chrono::seconds(30)) << c.option;
    if (std::string(c.option) != "-L") {
      EXPECT_GE(took, std::chrono::seconds(3)) << c.option;
    }
  }
}

// A fresh folder on a tmpfs, where an F_SETFL with every flag set is taken as it comes.
std::optional<std::string> TmpfsFolder() {
  struct statfs info {};
  constexpr long kTmpfsMagic = 0x01021994;
  if (::statfs("/dev/shm", &info) != 0 || info.f_type != kTmpfsMagic) return std::nullopt;
  return std::string("/dev/shm");
}

TEST(SaveEndToEnd, ADeviceErrorAtEachFcntlOfASaveNeverGrowsTheFile) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  const std::optional<std::string> tmpfs = TmpfsFolder();
  if (!tmpfs) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const auto run = [&](const std::string& inject, std::string& trace) {
    TempDir dir(*tmpfs);
    dir.Write("SOLFARA.CFG", kOld);
    RunOptions options = Options(dir, {"-C"});
    options.wrapper = Strace(dir.File("trace"), "fcntl", inject);
    const Captured saved = RunWithoutTerminal(options, kNewAnswers);
    trace = dir.Read("trace");
    EXPECT_TRUE(ExitedWithZero(saved.status)) << inject;
    return dir.Read("SOLFARA.CFG");
  };
  std::string clean;
  ASSERT_EQ(run("", clean), kNew);
  const std::vector<int> calls = OwnCalls(clean, "fcntl", {"SOLFARA.CFG"});
  ASSERT_GE(calls.size(), 3U) << clean;
  for (const int n : calls) {
    const std::string inject = "inject=" + Call("fcntl") + ":error=EIO:when=" + std::to_string(n);
    std::string trace;
    const std::string file = run(inject, trace);
    ASSERT_NE(trace.find("(INJECTED)"), std::string::npos) << inject;
    // A failed F_GETFL sets no flag: the records go where they belong, never after the old.
    EXPECT_LE(file.size(), kOld.size()) << inject << "\n" << trace;
    EXPECT_TRUE(file == kOld || file == kNew) << inject << "\n" << trace;
  }
}

TEST(SaveEndToEnd, AnInterruptionAtEachOpenStatOrFlushOfASaveIsMadeAgain) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  for (const char* call : {"openat", "newfstatat", "fsync"}) {
    std::vector<int> calls;
    {
      TempDir dir;
      dir.Write("SOLFARA.CFG", kOld);
      RunOptions options = Options(dir, {"-C"});
      options.wrapper = Strace(dir.File("trace"), call);
      ASSERT_TRUE(ExitedWithZero(RunWithoutTerminal(options, kNewAnswers).status));
      calls = OwnCalls(dir.Read("trace"), call, {"SOLFARA.CFG", "\".\"", "/dev/tty"});
    }
    ASSERT_FALSE(calls.empty()) << call;
    if (calls.size() > 6) calls.resize(6);
    for (const int n : calls) {
      TempDir dir;
      dir.Write("SOLFARA.CFG", kOld);
      RunOptions options = Options(dir, {"-C"});
      const std::string inject = "inject=" + Call(call) + ":error=EINTR:when=" + std::to_string(n);
      options.wrapper = Strace(dir.File("trace"), call, inject);
      const Captured run = RunWithoutTerminal(options, kNewAnswers);
      ASSERT_NE(dir.Read("trace").find("(INJECTED)"), std::string::npos) << inject;
      EXPECT_TRUE(ExitedWithZero(run.status)) << inject;
      EXPECT_EQ(run.out.find(" in module SOLFARA"), std::string::npos) << inject << run.out;
      EXPECT_EQ(dir.Read("SOLFARA.CFG"), kNew) << inject;
    }
  }
}

TEST(SaveEndToEnd, RandomPlayDuringASlowSavePlaysOneConfigurationsPlayerWithItsOwnEntry) {
  TempDir dir;
  std::vector<std::string> old_entries;
  for (int k = 1; k <= 20; ++k) old_entries.push_back("O" + std::to_string(k));
  const std::string old_config = ConfigBytes("echo old", old_entries);
  dir.Write("SOLFARA.CFG", old_config);
  // 15 ms a record: the save takes about a third of a second. Thirty random plays start
  // 15 ms apart from the dialogue's start on, before, during and after its save. They are
  // started from this one thread: a fork from a process whose other threads may hold a lock
  // can hang the child (an emulator's own locks too).
  constexpr int kPlays = 30;
  const TempDir outputs;
  std::vector<pid_t> plays;
  const auto first = std::chrono::steady_clock::now();
  Launched save(dir, Traced(dir, "inject=pwrite64:delay_enter=15000"),
                "echo new\rN1\rN2\rN3\rN4\rN5\r\r");
  for (int i = 0; i < kPlays; ++i) {
    std::this_thread::sleep_until(first + i * std::chrono::milliseconds(15));
    RunOptions play = Options(dir, {"-R"});
    play.stdout_file = outputs.File(std::to_string(i));
    plays.push_back(StartWithoutTerminal(play));
  }
  save.Wait(dir);
  const std::regex whole("(old O([1-9]|1[0-9]|20)|new N[1-5])\n");
  int news = 0;
  for (int i = 0; i < kPlays; ++i) {
    EXPECT_TRUE(ExitedWithZero(WaitForEnd(plays[i]))) << i;
    const std::string out = outputs.Read(std::to_string(i));
    EXPECT_TRUE(std::regex_match(out, whole)) << "play " << i << ": " << out;
    news += out.rfind("new", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("echo new", {"N1", "N2", "N3", "N4", "N5"}));
  RecordProperty("plays_of_the_new_configuration", news);
}

TEST(SaveEndToEnd, AFullDiskAtTheFlushIsDiskFullAndTheFileIsClosed) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  RunOptions options = Options(dir, {"-C"});
  options.wrapper = {"strace",
                     "-qq",
                     "-y",
                     "-o",
                     dir.File("trace"),
                     "-e",
                     "trace=fsync,close",
                     "-e",
                     "inject=fsync:error=ENOSPC"};
  const Captured run = RunWithoutTerminal(options, kNewAnswers);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out.substr(run.out.rfind("\r\n", run.out.size() - 3)),
            "\r\nDisk full in module SOLFARA  at address 1000:0214\r\n");
  const std::string trace = dir.Read("trace");
  const std::size_t flush = trace.find("fsync(");
  ASSERT_NE(flush, std::string::npos) << trace;
  EXPECT_NE(trace.find("ENOSPC", flush), std::string::npos) << trace;
  EXPECT_NE(trace.find("SOLFARA.CFG>) = 0", trace.find("close(", flush)), std::string::npos)
      << trace;
}

TEST(SaveEndToEnd, ADirectoryDeeperThanAPathMayBeStillTakesTheConfiguration) {
  TempDir dir;
  // About 5,000 bytes of path below the temporary folder, made one step at a time.
  const std::string step(200, 'd');
  std::string deep = dir.path();
  int at = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(::mkdirat(at, step.c_str(), 0755), 0);
    const int next = ::openat(at, step.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = next;
    deep += "/" + step;
  }
  ASSERT_GT(deep.size(), 5000U);
  RunOptions options;
  options.args = {"-C"};
  options.directory = deep;
  const Captured run = RunWithoutTerminal(options, kNewAnswers);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out.find(" in module SOLFARA "), std::string::npos) << run.out;
  struct stat info {};
  ASSERT_EQ(::fstatat(at, "SOLFARA.CFG", &info, 0), 0);
  EXPECT_EQ(info.st_size, 630);
  ::close(at);
  // Too deep for a removal by full path.
  EXPECT_EQ(std::system(("rm -rf '" + dir.path() + "/" + step + "'").c_str()), 0);
}

TEST(SaveEndToEnd, ListPlayWorksWhereTheParentBecameUnreadableAfterTheCd) {
  if (!CanDropPrivileges() || ::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder over";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TempDir dir;
  const std::string parent = dir.File("parent");
  const std::string here = parent + "/here";
  ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
  ASSERT_EQ(::chown(parent.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string config = ConfigBytes("echo", {"A.VOC"});
  std::ofstream(here + "/SOLFARA.CFG", std::ios::binary) << config;
  RunOptions options;
  options.args = {"-L"};
  options.directory = here;
  options.unprivileged = true;
  options.environment = {"COMSPEC=/bin/sh"};
  // Standing in the folder, the user closes its parent, then starts the program.
  options.wrapper = {"/bin/sh", "-c", "chmod 0 .. && exec \"$0\" \"$@\""};
  const Captured run = RunWithoutTerminal(options);
  ::chmod(parent.c_str(), 0755);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out, "A.VOC\n");
}

}  // namespace
}  // namespace solfara::e2e
