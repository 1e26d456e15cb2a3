#include "config/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config_bytes.h"
#include "failure_of.h"
#include "session/ending.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

using config::ConfigFile;
using failures::Site;

constexpr Site kSite{0x1000, 0x0100};
constexpr const char* kPath = TestMachine::kConfigPath;

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}
std::string Nuls(std::size_t n) {
  return std::string(n, '\0');
}

// A configuration file driven through the real core with the machine's files.
class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigFileTest() { m_.RedirectOutput(); }

  // Runs the steps; the message of the numbered failure they end with, or "" when they
  // return.
  template <typename F>
  std::string Fails(F&& steps) {
    return m_.FailureOfSteps(steps);
  }

  TestMachine m_;
  // The session is made when first used, once the machine is set up.
  ConfigFile& file() { return m_.File(); }
};

TEST_F(ConfigFileTest, NewConfigurationIs630BytesOfPaddedRecords) {
  file().OpenConfigFile(kSite);
  file().WriteConfigRecord(1, "PLAY.EXE /Q", kSite);
  for (int k = 1; k <= 20; ++k)
    file().WriteConfigRecord(k + 1, k <= 2 ? "A" + std::to_string(k) : "", kSite);
  file().CloseConfigFile(kSite);
  const std::string expected = "PLAY.EXE /Q" + Blanks(19)  // record 1: the player
                               + "A1" + Blanks(28)         // record 2: entry 1
                               + "A2" + Blanks(28)         // record 3: entry 2
                               + Blanks(18 * 30);          // records 4 to 21: no entry
  EXPECT_EQ(m_.files.files.at(kPath).bytes, expected);
  EXPECT_EQ(m_.files.open_handles, 0);
}

TEST_F(ConfigFileTest, RewritingALongerFileKeepsItsTail) {
  const std::string old(700, 'o');
  m_.files.files[kPath].bytes = old;
  file().OpenConfigFile(kSite);
  for (int r = 1; r <= 21; ++r) file().WriteConfigRecord(r, "", kSite);
  file().CloseConfigFile(kSite);
  const std::string& now = m_.files.files.at(kPath).bytes;
  ASSERT_EQ(now.size(), 700U);
  EXPECT_EQ(now.substr(0, 630), Blanks(630));
  EXPECT_EQ(now.substr(630), old.substr(630));
}

TEST_F(ConfigFileTest, TextsThroughTheFile) {
  struct Case {
    std::string written;
    std::string stored;  // the 30 bytes of the record
    std::string read;
  } const kCases[] = {
      {"ABC", "ABC" + Blanks(27), "ABC"},
      {"  ABC  ", "  ABC" + Blanks(25), "  ABC"},                          // leading blanks stay
      {std::string(35, 'x'), std::string(30, 'x'), std::string(30, 'x')},  // cut, no message
      {"A\t", "A\t" + Blanks(28), "A\t"},                                  // a tab is no blank
      {"A\t  ", "A\t" + Blanks(28), "A\t"},
      {Blanks(30), Blanks(30), ""},
      {"", Blanks(30), ""},
      {std::string("N\0L", 3), std::string("N\0L", 3) + Blanks(27), std::string("N\0L", 3)},
  };
  for (const Case& c : kCases) {
    m_.files.files[kPath].bytes.clear();
    file().OpenConfigFile(kSite);
    file().WriteConfigRecord(2, c.written, kSite);
    EXPECT_EQ(m_.files.files.at(kPath).bytes, Nuls(30) + c.stored);
    EXPECT_EQ(file().ReadConfigRecord(2, kSite), c.read);
    file().CloseConfigFile(kSite);
  }
}

TEST_F(ConfigFileTest, ReadsPastTheEndFillWithNuls) {
  m_.files.files[kPath].bytes = std::string(30, 'P') + "0123456789";  // 40 bytes
  file().OpenConfigFile(kSite);
  EXPECT_EQ(file().ReadConfigRecord(2, kSite), "0123456789" + Nuls(20));
  EXPECT_EQ(file().ReadConfigRecord(3, kSite), Nuls(30));
  EXPECT_EQ(file().ReadConfigRecord(143'165'577, kSite), Nuls(30));  // the last that fits
  EXPECT_EQ(m_.files.files.at(kPath).bytes.size(), 40U);  // reading never changes the file
}

TEST_F(ConfigFileTest, RecordNumbers) {
  struct Case {
    std::int32_t record;
    bool open;
    const char* failure;
  } const kCases[] = {
      {0, true, "Bad record number"},
      {-1, true, "Bad record number"},
      {0, false, "Bad record number"},  // checked before whether the file is open
      {-1, false, "Bad record number"},
      {1, false, "Bad file name or number"},
      {143'165'578, true, "Bad record number"},  // (n - 1) x 30 no longer fits in 32 bits
      {143'165'578, false, "Bad file name or number"},
      {2'147'483'647, true, "Bad record number"},
      {143'165'577, true, ""},
  };
  for (const Case& c : kCases) {
    for (const bool writing : {false, true}) {
      TestMachine m;
      m.RedirectOutput();
      ConfigFile& file = m.File();
      const std::string failure = m.FailureOfSteps([&] {
        if (c.open) file.OpenConfigFile(kSite);
        if (writing) {
          file.WriteConfigRecord(c.record, "X", kSite);
        } else {
          (void)file.ReadConfigRecord(c.record, kSite);
        }
      });
      EXPECT_EQ(failure, c.failure) << c.record << (writing ? " write" : " read");
    }
  }
}

TEST_F(ConfigFileTest, OpeningTwiceFails) {
  EXPECT_EQ(Fails([&] {
              file().OpenConfigFile(kSite);
              file().OpenConfigFile(kSite);
            }),
            "File already open");
}

TEST_F(ConfigFileTest, ClosingAClosedFileDoesNothing) {
  file().CloseConfigFile(kSite);
  EXPECT_TRUE(m_.files.log.empty());
  EXPECT_EQ(m_.handles.output, "");
}

TEST_F(ConfigFileTest, AMissingFileIsCreatedEmpty) {
  file().OpenConfigFile(kSite);
  file().CloseConfigFile(kSite);
  EXPECT_EQ(m_.files.files.at(kPath).bytes, "");
  const std::vector<std::string> expected = {"open rw /work/SOLFARA.CFG",
                                             "create /work/SOLFARA.CFG",
                                             "open rw /work/SOLFARA.CFG", "close"};
  EXPECT_EQ(m_.files.log, expected);
}

TEST_F(ConfigFileTest, AReadOnlyFileReadsButFailsAtTheFirstWrite) {
  m_.files.files[kPath] = FakeFiles::File{std::string(30, 'P'), false, true};
  file().OpenConfigFile(kSite);
  EXPECT_EQ(file().ReadConfigRecord(1, kSite), std::string(30, 'P'));
  EXPECT_EQ(Fails([&] { file().WriteConfigRecord(1, "new", kSite); }), "Path/File access error");
  EXPECT_EQ(m_.files.files.at(kPath).bytes, std::string(30, 'P'));
  EXPECT_EQ(m_.files.open_handles, 0);  // closed by the program's end
  const std::vector<std::string> opens(m_.files.log.begin(), m_.files.log.begin() + 3);
  EXPECT_EQ(opens,
            (std::vector<std::string>{"open rw /work/SOLFARA.CFG", "open w /work/SOLFARA.CFG",
                                      "open r /work/SOLFARA.CFG"}));
}

TEST_F(ConfigFileTest, DiskFullDuringRecord5KeepsRecords1To4AndClosesTheFile) {
  m_.files.files[kPath].bytes = std::string(630, 'o');
  m_.files.LimitRoom(4 * 30 + 12);
  EXPECT_EQ(Fails([&] {
              file().OpenConfigFile(kSite);
              for (int r = 1; r <= 21; ++r) file().WriteConfigRecord(r, "new", kSite);
            }),
            "Disk full");
  const std::string& now = m_.files.files.at(kPath).bytes;
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(now.substr((r - 1) * 30, 30), "new" + Blanks(27)) << r;
  EXPECT_EQ(now.substr(4 * 30, 12), "new" + Blanks(9));  // record 5 partly new
  EXPECT_EQ(now.substr(5 * 30), std::string(630 - 150, 'o'));
  EXPECT_EQ(m_.files.open_handles, 0);
  EXPECT_EQ(m_.files.log.back(), "close");
}

TEST(FileFailureTest, EachConditionAtEachStep) {
  using failures::FailureCode;
  using C = FileCondition;
  struct Case {
    FileStep step;
    FileCondition condition;
    std::optional<FailureCode> failure;
  } const kCases[] = {
      {FileStep::kCreate, C::kNoSpace, FailureCode::kTooManyFiles},
      {FileStep::kCreate, C::kDirectoryFull, FailureCode::kTooManyFiles},
      {FileStep::kCreate, C::kPathNotFound, FailureCode::kPathNotFound},
      {FileStep::kCreate, C::kNotFound, FailureCode::kPathNotFound},
      {FileStep::kCreate, C::kExists, std::nullopt},  // made meanwhile: there to be opened
      {FileStep::kCreate, C::kOther, FailureCode::kPathFileAccessError},
      {FileStep::kCreate, C::kBusy, FailureCode::kPathFileAccessError},
      {FileStep::kCreate, C::kWriteProtected, FailureCode::kPermissionDenied},
      {FileStep::kCreate, C::kReadOnlyFileSystem, FailureCode::kPermissionDenied},
      {FileStep::kOpen, C::kPathNotFound, FailureCode::kPathNotFound},
      {FileStep::kOpen, C::kNotFound, FailureCode::kFileNotFound},
      {FileStep::kOpen, C::kExists, FailureCode::kPathFileAccessError},
      {FileStep::kOpen, C::kBusy, FailureCode::kPermissionDenied},
      {FileStep::kOpen, C::kAccessRefused, FailureCode::kPathFileAccessError},
      {FileStep::kOpen, C::kReadOnlyFileSystem, FailureCode::kPathFileAccessError},
      {FileStep::kOpen, C::kTooManyOpen, FailureCode::kPathFileAccessError},
      {FileStep::kOpen, C::kNoSpace, FailureCode::kPathFileAccessError},
      {FileStep::kOpen, C::kNoMedium, FailureCode::kDiskNotReady},
      {FileStep::kOpen, C::kNone, std::nullopt},
      {FileStep::kRead, C::kNotFound, FailureCode::kPathFileAccessError},
      {FileStep::kRead, C::kOther, FailureCode::kPathFileAccessError},
      {FileStep::kRead, C::kIoError, FailureCode::kDeviceIoError},
      {FileStep::kWrite, C::kBusy, FailureCode::kPermissionDenied},
      {FileStep::kWrite, C::kNoSpace, FailureCode::kDiskFull},
      {FileStep::kWrite, C::kFileTooLarge, FailureCode::kDiskFull},
      {FileStep::kWrite, C::kIoError, FailureCode::kDeviceFault},
      {FileStep::kWrite, C::kWriteFault, FailureCode::kDeviceFault},
      {FileStep::kWrite, C::kDeviceFailure, FailureCode::kDeviceIoError},
      {FileStep::kWrite, C::kReadOnlyFileSystem, FailureCode::kPathFileAccessError},
      {FileStep::kClose, C::kNoSpace, FailureCode::kDiskFull},  // met making it durable
      {FileStep::kClose, C::kPathNotFound, FailureCode::kPathFileAccessError},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(config::FileFailure(c.condition, c.step), c.failure)
        << static_cast<int>(c.step) << " " << static_cast<int>(c.condition);
  }
}

TEST(NextOpenModeTest, RefusedAccessFallsBackToWritingThenReading) {
  using platform::AccessMode;
  struct Case {
    AccessMode tried;
    FileCondition refusal;
    std::optional<AccessMode> next;
  } const kCases[] = {
      {AccessMode::kReadWrite, FileCondition::kAccessRefused, AccessMode::kWriteOnly},
      {AccessMode::kWriteOnly, FileCondition::kAccessRefused, AccessMode::kReadOnly},
      {AccessMode::kReadOnly, FileCondition::kAccessRefused, std::nullopt},
      {AccessMode::kReadWrite, FileCondition::kBusy, AccessMode::kWriteOnly},
      {AccessMode::kReadWrite, FileCondition::kReadOnlyFileSystem, AccessMode::kWriteOnly},
      {AccessMode::kReadWrite, FileCondition::kPathNotFound, std::nullopt},  // no retry
      {AccessMode::kReadWrite, FileCondition::kWriteProtected, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(config::NextOpenMode(c.tried, c.refusal), c.next)
        << static_cast<int>(c.tried) << " " << static_cast<int>(c.refusal);
  }
}

TEST_F(ConfigFileTest, EveryFailureOfOpeningHasItsNumber) {
  struct Case {
    const char* what;
    std::function<void(TestMachine&)> arm;
    const char* failure;
  };
  const Case kCases[] = {
      {"no current directory", [](TestMachine& m) { m.files.cwd.reset(); }, "Device unavailable"},
      {"path not found",
       [](TestMachine& m) { m.files.Arm(FileStep::kOpen, kPath, FileCondition::kPathNotFound); },
       "Path not found"},
      {"directory full",
       [](TestMachine& m) { m.files.Arm(FileStep::kCreate, kPath, FileCondition::kDirectoryFull); },
       "Too many files"},
      {"missing again after creating", [](TestMachine& m) { m.files.missing_after_create = true; },
       "File not found"},
      {"creating refused",
       [](TestMachine& m) { m.files.Arm(FileStep::kCreate, kPath, FileCondition::kOther); },
       "Path/File access error"},
      {"sharing violation in all modes",
       [](TestMachine& m) {
         m.files.files[kPath];
         m.files.Arm(FileStep::kOpen, kPath, FileCondition::kBusy);
       },
       "Permission denied"},
      {"access refused in all modes",
       [](TestMachine& m) {
         m.files.files[kPath];
         m.files.Arm(FileStep::kOpen, kPath, FileCondition::kAccessRefused);
       },
       "Path/File access error"},
      {"no free handle",
       [](TestMachine& m) {
         m.files.files[kPath];
         m.files.Arm(FileStep::kOpen, kPath, FileCondition::kTooManyOpen);
       },
       "Path/File access error"},
      {"a directory of that name", [](TestMachine& m) { m.files.files[kPath].directory = true; },
       "Path/File access error"},
      {"write-protected disk on creating",
       [](TestMachine& m) {
         m.files.Arm(FileStep::kCreate, kPath, FileCondition::kWriteProtected);
       },
       "Permission denied"},
      {"unknown unit",
       [](TestMachine& m) { m.files.Arm(FileStep::kOpen, kPath, FileCondition::kNoDevice); },
       "Device unavailable"},
      {"drive not ready",
       [](TestMachine& m) { m.files.Arm(FileStep::kOpen, kPath, FileCondition::kNoMedium); },
       "Disk not ready"},
      {"unknown media",
       [](TestMachine& m) { m.files.Arm(FileStep::kOpen, kPath, FileCondition::kUnknownMedium); },
       "Disk-media error"},
      {"other disk error",
       [](TestMachine& m) { m.files.Arm(FileStep::kOpen, kPath, FileCondition::kDeviceFailure); },
       "Device I/O error"},
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    c.arm(m);
    m.Run("-L");
    EXPECT_EQ(FailureMessageOf(m.handles.output), c.failure) << c.what;
    EXPECT_TRUE(m.processes.runs.empty()) << c.what;
  }
}

TEST_F(ConfigFileTest, ARefusedReadWriteOpenFallsBackToWriteOnlyThenReadOnly) {
  m_.files.files[kPath].bytes = std::string(30, 'P');
  m_.files.Arm(FileStep::kOpen, kPath, FileCondition::kAccessRefused, AccessMode::kReadWrite);
  file().OpenConfigFile(kSite);
  // Opened for writing only: the first read is refused.
  EXPECT_EQ(Fails([&] { (void)file().ReadConfigRecord(1, kSite); }), "Path/File access error");
}

TEST_F(ConfigFileTest, EveryFailureOfARecordStepHasItsNumber) {
  struct Case {
    FileStep op;
    FileCondition condition;
    const char* failure;
  } const kCases[] = {
      {FileStep::kRead, FileCondition::kBusy, "Permission denied"},
      {FileStep::kRead, FileCondition::kOther, "Path/File access error"},
      {FileStep::kWrite, FileCondition::kBusy, "Permission denied"},
      {FileStep::kWrite, FileCondition::kOther, "Path/File access error"},
      {FileStep::kWrite, FileCondition::kWriteProtected, "Permission denied"},
      {FileStep::kWrite, FileCondition::kWriteFault, "Device fault"},
      {FileStep::kRead, FileCondition::kDeviceFailure, "Device I/O error"},
      {FileStep::kClose, FileCondition::kBusy, "Permission denied"},
      {FileStep::kClose, FileCondition::kOther, "Path/File access error"},
      {FileStep::kClose, FileCondition::kNoSpace, "Disk full"},  // met making it durable
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    m.files.files[kPath].bytes = std::string(630, 'x');
    m.files.Arm(c.op, kPath, c.condition);
    ConfigFile& file = m.File();
    try {
      file.OpenConfigFile(kSite);
      if (c.op == FileStep::kRead) (void)file.ReadConfigRecord(1, kSite);
      if (c.op == FileStep::kWrite) file.WriteConfigRecord(1, "x", kSite);
      file.CloseConfigFile(kSite);
      ADD_FAILURE() << c.failure;
    } catch (const MachineExit&) {
      EXPECT_EQ(m.handles.output,
                "\r\n" + std::string(c.failure) + " in module SOLFARA  at address 1000:0100\r\n");
    }
  }
}

TEST_F(ConfigFileTest, AFileOnAReadOnlyMediumIsPlayedButItsFirstWriteIsWriteProtection) {
  const std::string config = ConfigBytes("echo", {"A.VOC"});
  FakeFiles::File& f = m_.files.files[kPath];
  f.bytes = config;
  f.read_only = true;
  f.write_protected = true;
  file().OpenConfigFile(kSite);
  EXPECT_EQ(file().ReadConfigRecord(2, kSite), "A.VOC");
  EXPECT_EQ(Fails([&] { file().WriteConfigRecord(1, "new", kSite); }), "Permission denied");
  EXPECT_EQ(m_.files.files[kPath].bytes, config);
}

// The file steps of a run with one entry configured, the dialogue answered.
std::vector<std::string> FileStepsOf(const char* option) {
  TestMachine m;
  m.RedirectInput("play\rA.VOC\r\r");
  m.RedirectOutput();
  m.files.files[kPath].bytes = ConfigBytes("echo", {"A.VOC"});
  m.Run(option);
  return m.files.log;
}

TEST(ConfigFileSave, OnlyTheDialogueSavesAndOnlyRandomPlayReadsOneWholeSave) {
  struct Case {
    const char* option;
    const char* step;   // made once, right after the open
    const char* after;  // the step that comes next
  };
  const Case kCases[] = {
      {"-C", "save", "write 0"},       // the save begins before the first write
      {"-R", "read whole", "read 0"},  // from the first read to the close
  };
  // List play keeps the file open while its players run: it makes neither.
  for (const char* option : {"-C", "-L", "-R"}) {
    const std::vector<std::string> log = FileStepsOf(option);
    for (const Case& c : kCases) {
      const bool makes = std::string(option) == c.option;
      EXPECT_EQ(std::count(log.begin(), log.end(), c.step), makes ? 1 : 0) << option;
      const auto step = std::find(log.begin(), log.end(), c.step);
      if (!makes || step == log.end()) continue;
      EXPECT_EQ(*std::prev(step), "open rw " + std::string(kPath)) << option;
      EXPECT_EQ(*std::next(step), c.after) << option;
    }
  }
}

}  // namespace
}  // namespace solfara::testing
