// The file an action has open: closed once, whatever the system says of the close, and by
// every end, also when the action's ConfigFile is gone.
#include "session/open_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_machine.h"

namespace solfara::testing {
namespace {

using session::OpenFile;

constexpr const char* kPath = TestMachine::kConfigPath;
constexpr failures::Site kSite{0x1000, 0x0100};

long Closes(const FakeFiles& files) {
  return std::count(files.log.begin(), files.log.end(), "close");
}

TEST(OpenFileTest, NothingOpenIsNothingToClose) {
  TestMachine m;
  OpenFile file(m.files);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Close(), FileCondition::kNone);
  file.CloseAtEnd();
  EXPECT_EQ(Closes(m.files), 0);
}

TEST(OpenFileTest, AnOpenFileIsClosedOnceWhateverTheCloseSays) {
  for (const FileCondition said : {FileCondition::kNone, FileCondition::kBusy,
                                   FileCondition::kNoSpace, FileCondition::kIoError}) {
    TestMachine m;
    m.files.files[kPath];
    if (said != FileCondition::kNone) m.files.Arm(FileStep::kClose, kPath, said);
    const platform::OpenResult opened = m.files.Open("SOLFARA.CFG", AccessMode::kReadWrite);
    ASSERT_EQ(opened.condition, FileCondition::kNone);
    OpenFile file(m.files);
    file.Opened(opened.handle);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Handle(), opened.handle);
    EXPECT_EQ(file.Close(), said) << static_cast<int>(said);
    // A refused close leaves nothing to close again, at the end or after it.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), FileCondition::kNone);
    file.CloseAtEnd();
    EXPECT_EQ(Closes(m.files), 1) << static_cast<int>(said);
    EXPECT_EQ(m.files.open_handles, 0);
  }
}

TEST(OpenFileTest, TheEndClosesTheFileOfAConfigFileThatIsGone) {
  TestMachine m;
  m.RedirectOutput();
  m.files.files[kPath];
  session::Session& session = m.Session();
  {
    config::ConfigFile file(session);
    file.OpenConfigFile(kSite);
  }
  EXPECT_TRUE(session.file.IsOpen());
  try {
    session.ending.EndProgram();
  } catch (const MachineExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_EQ(m.files.open_handles, 0);
  EXPECT_EQ(Closes(m.files), 1);
}

}  // namespace
}  // namespace solfara::testing
