#include "session/ending.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace solfara::session {
namespace {

using failures::FailureMessage;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

// The pause before the key prompt waits: a fixed count of turns, not a time.
void PauseBriefly() {
  volatile int turn = 0;
  for (int i = 200 * 1000; i > 0; --i) turn = i;
  (void)turn;
}

// A report's text, kept in place: a report of no memory cannot take any. What does not fit
// is cut; every report fits.
class ReportText {
 public:
  void Add(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof bytes_ - size_);
    std::memcpy(bytes_ + size_, text.data(), n);
    size_ += n;
  }
  std::string_view View() const { return {bytes_, size_}; }

 private:
  char bytes_[128] = {};
  std::size_t size_ = 0;
};

// The one line of a numbered failure: message, module and location.
ReportText ReportLine(FailureCode code, Site site) {
  char location[10];
  std::snprintf(location, sizeof location, "%04X:%04X", site.segment, site.offset);
  ReportText line;
  line.Add(FailureMessage(code));
  line.Add(" in ");
  line.Add("module ");
  line.Add(MODULE_NAME);
  line.Add(" at address ");
  line.Add(location);
  return line;
}

}  // namespace

Ending::Ending(platform::Machine& machine, console::Output& output, OpenFile& file)
    : machine_(machine), output_(output), file_(file) {}

void Ending::Report(std::string_view line) {
  if (ending_) return;
  ending_ = true;
  ReportText report;
  report.Add(kLineEnd);
  report.Add(line);
  report.Add(kLineEnd);
  Show(report.View());
}

void Ending::Show(std::string_view text) {
  try {
    Put(text);
  } catch (const std::bad_alloc&) {
    // The output found no memory to show it: the end comes without it.
  }
}

// A failure met on the way is reported within this report, which then only ends.
void Ending::Put(std::string_view text) {
  ReportAny(output_.DirectOutput(text));
}

void Ending::ReportFailure(FailureCode code, Site site) {
  Report(ReportLine(code, site).View());
  End(true);
}

void Ending::ReportBreak() {
  if (!ending_) {
    ending_ = true;
    machine_.keyboard.Discard();
    Show("*Break*");
  }
  End(true);
}

void Ending::ReportShort(std::string_view message) {
  Report(message);
  End(false);
}

void Ending::EndProgram() {
  // What the action printed goes out now; a device error there is still its failure.
  ReportAny(output_.Flush());
  End(false);
}

void Ending::KeyPrompt() {
  // A stop from here on may let the shell print after the prompt: after "fg" the prompt
  // is printed again on a line of its own, where the cursor then stands.
  int continues = machine_.screen.Continues();
  Put(kLineEnd);
  Put(kKeyPrompt);
  PauseBriefly();
  machine_.keyboard.Open();
  machine_.keyboard.Discard();
  while (machine_.keyboard.ReadWholeKey().code == platform::KeyCode::kScreenChanged) {
    if (machine_.screen.Continues() == continues) continue;
    continues = machine_.screen.Continues();
    ReportText again;
    again.Add(kLineEnd);
    again.Add(kKeyPrompt);
    Put(again.View());
  }
  machine_.keyboard.Close();
  Put(kLineEnd);
}

void Ending::End(bool failure) {
  ending_ = true;
  // A step that finds no memory is left out; the terminal is given back all the same.
  try {
    file_.CloseAtEnd();
  } catch (const std::bad_alloc&) {
  }
  try {
    if (failure && output_.Interactive()) KeyPrompt();
  } catch (const std::bad_alloc&) {
  }
  machine_.keyboard.Close();
  machine_.host.RestoreBreakChecking();
  machine_.host.Exit(0);
  // Never reached: GCC 12 does not carry the [[noreturn]] of a virtual call here and would
  // warn that End returns.
  std::abort();
}

}  // namespace solfara::session
