#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

std::string Report(const std::string& message, const char* location) {
  return "\r\n" + message + " in module SOLFARA  at address " + location + "\r\n";
}

// The dialogue answered from a file: a player, one entry, then Enter alone.
constexpr const char* kAnswers = "play\rA.VOC\r\r";

TEST(ConfigFileOnDisk, AFifoNamedLikeTheFileIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("SOLFARA.CFG").c_str(), 0666), 0);
  RunOptions options = Options(dir, {"-R"});
  const Captured run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out, Report("Path/File access error", "1000:0302"));
}

TEST(ConfigFileOnDisk, AReadOnlyFileIsPlayedButNotConfigured) {
  if (!CanDropPrivileges()) GTEST_SKIP() << "no unprivileged user to test permissions with";
  TempDir dir;
  const std::string config =
      "echo" + std::string(26, ' ') + "A.VOC" + std::string(25, ' ') + std::string(30, ' ');
  dir.Write("SOLFARA.CFG", config);
  ASSERT_EQ(::chmod(dir.File("SOLFARA.CFG").c_str(), 0444), 0);

  RunOptions play = Options(dir, {"-L"});
  play.unprivileged = true;
  play.environment = {"COMSPEC=/bin/sh"};
  const Captured played = RunWithoutTerminal(play);
  EXPECT_TRUE(ExitedWithZero(played.status));
  EXPECT_EQ(played.out, "A.VOC\n");

  RunOptions configure = play;
  configure.args = {"-C"};
  const Captured configured = RunWithoutTerminal(configure, kAnswers);
  EXPECT_TRUE(ExitedWithZero(configured.status));
  EXPECT_NE(configured.out.find(Report("Path/File access error", "1000:01D2")), std::string::npos)
      << configured.out;
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), config);
}

TEST(ConfigFileOnDisk, AFileSizeLimitIsADiskFull) {
  TempDir dir;
  RunOptions options = Options(dir, {"-C"});
  options.file_size_limit = 512;
  const Captured run = RunWithoutTerminal(options, kAnswers);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_NE(run.out.find(Report("Disk full", "1000:01F6")), std::string::npos) << run.out;
  // Records up to the limit were written; the last one only in part.
  EXPECT_EQ(dir.Read("SOLFARA.CFG").size(), 512U);
}

}  // namespace
}  // namespace solfara::e2e
