// A case of the program's behaviour as data: one folder under tests/cases, read once here for
// every host (case_runner.cpp runs it on the test machine and on Linux, case_reader.cpp lays it
// out for the run under wine). A case folder holds plain files:
//   args            the words after the program's name, one a line (none when missing)
//   input           the bytes of redirected standard input (none when missing)
//   keys            keys typed at a terminal, as case_keys.h spells them; then standard input
//                   and output are the terminal, and there is no input or stdout file (an
//                   empty keys file: the program runs at the terminal and nothing is typed)
//   size            the terminal's size as COLUMNSxROWS (80x25 when missing)
//   cfg-before      SOLFARA.CFG before the run (no file when missing)
//   cfg-state       what else SOLFARA.CFG is: "folder" (a folder of that name, in place of
//                   cfg-before), "read-only" (a file the user may not write), or held open
//                   by another program during the run: "held-unshared",
//                   "held-sharing-reading", "held-sharing-writing" (the test machine and
//                   Windows have sharing modes; on Linux the holder changes nothing)
//   files/          further files in the folder before the run, by their names
//   interpreter     which interpreter COMSPEC names: a recording one when missing, "missing"
//                   for a file that is not there, "trailing-blank" for the recording one's
//                   name with a blank after it
//   stdout          the bytes of standard output
//   screen          the terminal at the end: each row in UTF-8 less its trailing blanks, one
//                   a line, the blank rows at the bottom left out
//   cursor          where the cursor stands at the end: "ROW COLUMN", from 1 (not checked when
//                   missing)
//   bells           how often the terminal's bell rang (not checked when missing)
//   cfg-after       SOLFARA.CFG after the run (no file when missing)
//   switch          the word the interpreter was given before each command, one a line (not
//                   checked when missing; the test machine's interpreter has none)
//   commands        the commands the interpreter was given, one a line, each cut at a NUL as
//                   a real host hands it on (none when missing)
//   skip            lines "HOST: why", for the hosts where the case does not apply
//   readme-row      the row of the README's table of differences from Linux that the case
//                   shows, the row's first cell as it stands; such cases come in pairs, one
//                   for Linux and one for Windows
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "case_keys.h"

namespace solfara::testing {

/// The bytes of a file; nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);
/// The lines of a text, without their line ends; none for no text.
std::vector<std::string> Lines(const std::optional<std::string>& text);

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::optional<std::vector<CaseKey>> keys;
  int columns = 80;
  int rows = 25;
  std::optional<std::string> cfg_before;
  std::string cfg_state;
  std::map<std::string, std::string> files;  // name, bytes
  std::string interpreter;
  std::string stdout_bytes;
  std::string screen;
  std::optional<std::string> cursor;
  std::optional<int> bells;
  std::optional<std::string> cfg_after;
  std::vector<std::string> commands;
  std::map<std::string, std::string> skipped;  // host, why
  std::string readme_row;
  std::optional<std::string> interpreter_switch;
};

/// The case in the folder; throws std::invalid_argument naming what is wrong with it.
Case ReadCase(const std::filesystem::path& folder);

}  // namespace solfara::testing
