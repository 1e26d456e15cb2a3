/*
 * Runs the program without a terminal on a SOLFARA.CFG that is awkward on disk, and checks what it
 * prints and what the file holds afterwards. Each test prepares the file in its own temporary
 * folder, sets the options, runs the program to its end and then compares. A refused file still
 * ends with exit code 0, so the failure shows only in the captured output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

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
  // Nothing opens the other end of this fifo, so a plain blocking open would wait forever.
  ASSERT_EQ(::mkfifo(dir.File("SOLFARA.CFG").c_str(), 0666), 0);
  RunOptions options = Options(dir, {"-R"});
  const Captured run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out, Report("Path/File access error", "1000:0302"));
}

TEST(ConfigFileOnDisk, AReadOnlyFileIsPlayedButNotConfigured) {
  // Root may write a file whatever its mode bits say, so 0444 refuses nothing unless the program
  // runs as another user.
  if (!CanDropPrivileges()) GTEST_SKIP() << "no unprivileged user to test permissions with";
  TempDir dir;
  // Three records of 30 bytes: 4 + 26, 5 + 25 and 30 blanks.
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

  // The copy keeps the unprivileged user, without which the save could succeed.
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
  // 17 whole records take 510 bytes, which leaves 2 for the eighteenth.
  options.file_size_limit = 512;
  const Captured run = RunWithoutTerminal(options, kAnswers);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_NE(run.out.find(Report("Disk full", "1000:01F6")), std::string::npos) << run.out;
  // Records up to the limit were written; the last one only in part.
  EXPECT_EQ(dir.Read("SOLFARA.CFG").size(), 512U);
}

// A file of 3 GiB, its records first and a hole after them, past what a 32-bit file offset
// reaches: played and configured as any other, its size kept.
TEST(ConfigFileOnDisk, AFileOf3GiBIsPlayedAndConfiguredAsAnyOther) {
  TempDir dir;
  // 3221225472 bytes, above the 2147483647 of a signed 32-bit offset; shifting an off_t keeps the
  // constant itself from overflowing an int.
  constexpr off_t kSize = off_t{3} << 30;
  dir.Write("SOLFARA.CFG", testing::ConfigBytes("echo", {"A.VOC", "B.VOC"}));
  ASSERT_EQ(::truncate(dir.File("SOLFARA.CFG").c_str(), kSize), 0);
  RunOptions play = Options(dir, {"-L"});
  play.environment = {"COMSPEC=/bin/sh"};
  const Captured played = RunWithoutTerminal(play);
  EXPECT_TRUE(ExitedWithZero(played.status));
  EXPECT_EQ(played.out, "A.VOC\nB.VOC\n");
  play.args = {"-R"};
  const Captured drawn = RunWithoutTerminal(play);
  // One entry is played, and either will do.
  EXPECT_TRUE(drawn.out == "A.VOC\n" || drawn.out == "B.VOC\n") << drawn.out;
  const Captured configured = RunWithoutTerminal(Options(dir, {"-C"}), kAnswers);
  EXPECT_TRUE(ExitedWithZero(configured.status));
  EXPECT_EQ(configured.out.find(" in module SOLFARA"), std::string::npos) << configured.out;
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("SOLFARA.CFG").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, kSize);
  std::ifstream in(dir.File("SOLFARA.CFG"), std::ios::binary);
  // Only the 21 records are read, not the 3 GiB; B.VOC must be gone from them.
  std::string records(630, '\0');
  in.read(records.data(), static_cast<std::streamsize>(records.size()));
  EXPECT_EQ(records, testing::ConfigBytes("play", {"A.VOC"}));
}

}  // namespace
}  // namespace solfara::e2e
