// The command tail in the command line, and the environment strings as DOS gives them.
#include "platform/win32/win32_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace solfara::platform {
namespace {

TEST(CommandTailOfTest, TheTextAfterTheProgramNameAsTyped) {
  struct Case {
    const char* what;
    std::wstring line;
    std::string tail;
  } const kCases[] = {
      {"the name alone", L"solfara", ""},
      {"an option", L"solfara -c", " -c"},
      {"two blanks are kept for the launcher to skip", L"solfara  -l", "  -l"},
      {"a trailing blank is kept", L"solfara -L ", " -L "},
      {"quotes of an argument are part of the tail", L"solfara \"-L\"", " \"-L\""},
      {"a quoted name with blanks", L"\"C:\\Program Files\\Solfara\\solfara.exe\" -R", " -R"},
      {"a quoted name ends at its quote", L"\"solfara\"-L", "-L"},
      {"a name that is never closed takes the line", L"\"solfara -C", ""},
      {"a tab ends the name and is kept", L"solfara\t-C", "\t-C"},
      {"a path with a slash", L"C:\\bin\\solfara.exe /C", " /C"},
      {"code page 437 for characters from 80h on", L"solfara caf\u00e9", std::string(" caf\x82")},
      {"a character outside it becomes ?", L"solfara \u20ac", " ?"},
      {"a long tail is handed over whole", L"solfara " + std::wstring(200, L'x'),
       " " + std::string(200, 'x')},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CommandTailOf(c.line), c.tail) << c.what;
  }
}

TEST(DosEnvironmentStringTest, NamesInCapitalsValuesAsTheyAre) {
  struct Case {
    std::wstring entry;
    std::string dos;
  } const kCases[] = {
      {L"ComSpec=C:\\WINDOWS\\system32\\cmd.exe", "COMSPEC=C:\\WINDOWS\\system32\\cmd.exe"},
      {L"comspec=c:\\tools\\sh.exe", "COMSPEC=c:\\tools\\sh.exe"},
      {L"Path=C:\\a;C:\\b", "PATH=C:\\a;C:\\b"},
      {L"x=a=b", "X=a=b"},                          // the name ends at the first '='
      {L"=C:=C:\\Users\\me", "=C:=C:\\Users\\me"},  // a drive's current directory
      {L"EMPTY=", "EMPTY="},
      {L"Caf\u00e9=\u00e9", "CAF\x82=\x82"},  // only a to z change
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DosEnvironmentString(c.entry), c.dos);
  }
}

}  // namespace
}  // namespace solfara::platform
