// The four ways the program ends: normally, on a numbered failure, on a break, and
// on a failure without a number.
#pragma once

#include <string_view>

#include "console/output.h"
#include "failures/failures.h"
#include "failures/site.h"
#include "platform/platform.h"
#include "session/open_file.h"

namespace solfara::session {

using failures::FailureCode;
using failures::Failures;
using failures::Site;

/// The module every report names.
inline constexpr std::string_view MODULE_NAME = "SOLFARA ";

class Ending final : public Failures {
 public:
  /// Reports through the console's output; closes the file if it is open at every end.
  Ending(platform::Machine& machine, console::Output& output, OpenFile& file);

  /// The report line, the files closed, the key prompt on the console, the end.
  [[noreturn]] void ReportFailure(FailureCode code, Site site) override;
  /// "*Break*", the files closed, the key prompt on the console, the end.
  [[noreturn]] void ReportBreak() override;
  /// Reports a failure without a number as its message alone, and ends the program.
  [[noreturn]] void ReportShort(std::string_view message);
  /// The normal end: the file closed, the terminal given back, exit code 0.
  [[noreturn]] void EndProgram();

 private:
  /// Writes the report's line between line ends, unless a report is already being made.
  void Report(std::string_view line);
  /// Shows the text through the direct console output, unless no memory is left for it.
  void Show(std::string_view text);
  /// The text through the direct console output; a failure the output meets is reported.
  void Put(std::string_view text);
  [[noreturn]] void End(bool failure);
  void KeyPrompt();

  platform::Machine& machine_;
  console::Output& output_;
  OpenFile& file_;
  bool ending_ = false;  // a report is being made: a failure within it only ends
};

}  // namespace solfara::session
