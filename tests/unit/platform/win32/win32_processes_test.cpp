// The command line given to the interpreter, and the start failures that are lack of memory.
#include "platform/win32/win32_processes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace solfara::platform {
namespace {

TEST(InterpreterCommandLineTest, TheNameInQuotesThenSlashCAndTheCommandAsItIs) {
  const std::string kCmd = "C:\\WINDOWS\\system32\\cmd.exe";
  struct Case {
    const char* what;
    std::string interpreter;
    std::string command;
    std::wstring line;
  } const kCases[] = {
      {"a play line", kCmd, "sox -q a.voc", L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C sox -q a.voc"},
      {"an empty command starts the interpreter alone", kCmd, "",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\""},
      {"a name with blanks", "C:\\Program Files\\Shell\\sh.exe", "x",
       L"\"C:\\Program Files\\Shell\\sh.exe\" /C x"},
      {"quotes, carets and ampersands reach the interpreter untouched", kCmd,
       "play \"my file.voc\" ^& echo %x% | more",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C play \"my file.voc\" ^& echo %x% | more"},
      {"leading and doubled blanks are kept", kCmd, " a  b",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C  a  b"},
      {"cut at a NUL", kCmd, std::string("play a\0b", 8),
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C play a"},
      {"NULs only leave /C and nothing", kCmd, std::string(3, '\0'),
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C "},
      {"bytes from 80h on in code page 437", kCmd, "play caf\x82.voc",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C play caf\u00e9.voc"},
      {"a tab stays a tab", kCmd, "a\tb", L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C a\tb"},
      {"a quote in COMSPEC cannot be part of a name", "\"C:\\x\\cmd.exe\"", "y",
       L"\"C:\\x\\cmd.exe\" /C y"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(InterpreterCommandLine(c.interpreter, c.command), c.line) << c.what;
  }
}

TEST(HeldNameTest, TheInterpreterAsTheEnvironmentHoldsIt) {
  const std::vector<std::wstring> kEnvironment = {L"PATH=C:\\WINDOWS",
                                                  L"ComSpec=C:\\Users\\\u0141ukasz\\tools\\cmd.exe",
                                                  L"OTHER=C:\\\u0141x\\x.exe"};
  struct Case {
    const char* what;
    std::string interpreter;
    std::wstring name;
  } const kCases[] = {
      {"a character outside code page 437 comes back", "C:\\Users\\?ukasz\\tools\\cmd.exe",
       L"C:\\Users\\\u0141ukasz\\tools\\cmd.exe"},
      {"a name no COMSPEC string holds is its bytes' characters", "C:\\x\\caf\x82.exe",
       L"C:\\x\\caf\u00e9.exe"},
      {"another variable's value is not the interpreter", "C:\\?x\\x.exe", L"C:\\?x\\x.exe"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(HeldName(c.interpreter, kEnvironment), c.name) << c.what;
  }
}

TEST(HeldNameTest, ANameEndingInABlankNamesNoFile) {
  EXPECT_TRUE(NamesAFileAsItStands(L"C:\\Tools\\rec.exe"));
  EXPECT_TRUE(NamesAFileAsItStands(L"C:\\My Tools\\rec.exe"));
  EXPECT_FALSE(NamesAFileAsItStands(L"C:\\Tools\\rec.exe "));
  EXPECT_FALSE(NamesAFileAsItStands(L"C:\\Tools\\rec.exe  "));
}

TEST(InterpreterCommandLineTest, StartFailuresLackingMemoryAreOutOfMemory) {
  EXPECT_EQ(StartErrorOf(ERROR_NOT_ENOUGH_MEMORY), StartError::kNoMemory);
  EXPECT_EQ(StartErrorOf(ERROR_OUTOFMEMORY), StartError::kNoMemory);
  EXPECT_EQ(StartErrorOf(ERROR_FILE_NOT_FOUND), StartError::kOther);
  EXPECT_EQ(StartErrorOf(ERROR_PATH_NOT_FOUND), StartError::kOther);
  EXPECT_EQ(StartErrorOf(ERROR_ACCESS_DENIED), StartError::kOther);
  EXPECT_EQ(StartErrorOf(ERROR_BAD_EXE_FORMAT), StartError::kOther);
}

}  // namespace
}  // namespace solfara::platform
